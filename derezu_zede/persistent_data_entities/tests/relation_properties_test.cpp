#include "arg_map.h"
#include "attachment_properties.h"
#include "log_capture.h"
#include "props_bytes.h"
#include "user_to_room_relation.h"

#include <gtest/gtest.h>

TEST(UserToRoomRelationProperties, ByteFormRoundTrips)
{
    const QByteArray defaults = UserToRoomRelationProperties().toByteArray();
    EXPECT_EQ(recordKeys(defaults), keyRange(1, 5));
    ArgMap map;
    ASSERT_TRUE(ArgMap::fromByteArray(defaults, &map));
    EXPECT_EQ(map.byteArrayValue(5, {}), RoomPermissions().toByteArray());
    EXPECT_EQ(UserToRoomRelationProperties::fromByteArray(defaults), UserToRoomRelationProperties());

    UserToRoomRelationProperties properties;
    properties.setIsModerator(true);
    properties.setIsPinned(true);
    properties.setPersonalRoomPermissions(RoomPermissions::allGranted());
    EXPECT_EQ(UserToRoomRelationProperties::fromByteArray(properties.toByteArray()), properties);
    EXPECT_EQ(UserToRoomRelationProperties::fromByteArray(hexBytes("00")), UserToRoomRelationProperties());

    const UserToRoomRelation relation(3, 4, properties);
    EXPECT_FALSE(relation.isNull());
    EXPECT_TRUE(UserToRoomRelation().isNull());
    EXPECT_NE(relation, UserToRoomRelation(3, 4, UserToRoomRelationProperties()));
}

TEST(UserToRoomRelationProperties, MissingKeysAndUnreadablePermissions)
{
    ArgMap map;
    map.insertBool(1, true);
    map.insertBool(2, true);
    map.insertBool(3, true);
    const UserToRoomRelationProperties read = UserToRoomRelationProperties::fromByteArray(map.toByteArray());
    EXPECT_TRUE(read.isModerator() && read.isArchived() && read.isPinned());
    EXPECT_FALSE(read.isNotificationsMuted());
    EXPECT_EQ(read.personalRoomPermissions(), RoomPermissions());

    LogCapture log;
    map.insertByteArray(5, hexBytes("12 34"));
    EXPECT_EQ(UserToRoomRelationProperties::fromByteArray(map.toByteArray()).personalRoomPermissions(),
              RoomPermissions::allDenied());
    EXPECT_EQ(log.single(), "ArgMap::fromByteArray failed");
}

TEST(UserToRoomRelationProperties, DebugText)
{
    UserToRoomRelationProperties properties;
    properties.setIsNotificationsMuted(true);
    EXPECT_TRUE(properties.toString().startsWith("UserToRoomRelationProperties[m_isModerator=false, "
                                                 "m_isArchived=false, m_isPinned=false, m_isNotificationsMuted=true, "
                                                 "m_personalRoomPermissions=RoomPermissions[m_canSendTextMessages"
                                                 "InMainThread=2, "));
}

TEST(AttachmentProperties, ByteForm)
{
    // {1: Bool true}
    EXPECT_EQ(AttachmentProperties(true).toByteArray(), hexBytes("04 01 00 18 02 00 00 00 01 01"));
    EXPECT_TRUE(AttachmentProperties::fromByteArray(AttachmentProperties(true).toByteArray()).hasThumbnail());
    EXPECT_FALSE(AttachmentProperties::fromByteArray(QByteArray()).hasThumbnail());
    EXPECT_FALSE(AttachmentProperties::fromByteArray(hexBytes("ff")).hasThumbnail());
    EXPECT_EQ(AttachmentProperties(true).toString(), "AttachmentProperties[m_hasThumbnail=true]");
}

#include "arg_map.h"
#include "log_capture.h"
#include "room.h"
#include "room_picture.h"
#include "user_picture.h"

#include <gtest/gtest.h>

TEST(RoomProperties, DefaultsRoundTripAndWriteEveryKey)
{
    const RoomProperties defaults;
    EXPECT_FALSE(defaults.autoAddNewUsersToThisRoom());
    EXPECT_FALSE(defaults.canUserSelfAddToThisRoom());
    EXPECT_TRUE(defaults.canUserSelfRemoveFromThisRoom());

    const QByteArray bytes = defaults.toByteArray();
    EXPECT_EQ(RoomProperties::fromByteArray(bytes), defaults);
    ArgMap map;
    ASSERT_TRUE(ArgMap::fromByteArray(bytes, &map));
    EXPECT_EQ(map.byteArrayValue(1, QByteArray("absent")), RoomPermissions().toByteArray());
    EXPECT_FALSE(map.boolValue(2, true));
    EXPECT_FALSE(map.boolValue(3, true));
    EXPECT_TRUE(map.boolValue(4, false));

    RoomProperties changed;
    changed.setAutoAddNewUsersToThisRoom(true);
    changed.setCanUserSelfAddToThisRoom(true);
    changed.setCanUserSelfRemoveFromThisRoom(false);
    changed.setSpecificRoomPermissions(RoomPermissions::allGranted());
    EXPECT_EQ(RoomProperties::fromByteArray(changed.toByteArray()), changed);
}

TEST(RoomProperties, MissingKeysAndBadBytesFallBack)
{
    ArgMap onlyAutoAdd;
    onlyAutoAdd.insertBool(2, true);
    const RoomProperties read = RoomProperties::fromByteArray(onlyAutoAdd.toByteArray());
    EXPECT_TRUE(read.autoAddNewUsersToThisRoom());
    EXPECT_FALSE(read.canUserSelfAddToThisRoom());
    EXPECT_TRUE(read.canUserSelfRemoveFromThisRoom());
    EXPECT_EQ(read.specificRoomPermissions(), RoomPermissions());

    // A key of another type takes the fallback too.
    ArgMap wrongType;
    wrongType.insertInt8(4, 0);
    EXPECT_TRUE(RoomProperties::fromByteArray(wrongType.toByteArray()).canUserSelfRemoveFromThisRoom());

    LogCapture log;
    EXPECT_EQ(RoomProperties::fromByteArray(QByteArray()), RoomProperties());
    EXPECT_EQ(RoomProperties::fromByteArray(QByteArray("\x99garbage", 8)), RoomProperties());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(RoomProperties, DamagedPermissionBytesDenyRatherThanInherit)
{
    ArgMap damaged;
    damaged.insertByteArray(1, QByteArray("\x99not a map", 10));
    LogCapture log;
    const RoomProperties read = RoomProperties::fromByteArray(damaged.toByteArray());
    EXPECT_EQ(read.specificRoomPermissions(), RoomPermissions::allDenied());
    EXPECT_GE(log.criticalCount(), 1);
}

TEST(Room, DebugText)
{
    EXPECT_EQ(Room().toString(), "Room[Null]");
    EXPECT_TRUE(Room().isNull());
    EXPECT_EQ(Room().roomType(), RoomType(RoomType::Private));
    const Room room(7, RoomType::Public, QStringLiteral("Lobby"), RoomProperties(), 10, 20);
    EXPECT_EQ(room.toString(), "Room[m_roomId=7, m_roomType.name()=Public, m_roomName=Lobby, m_properties="
                                   + RoomProperties().toString() + ", m_createdUtcMillis=10, m_lastModifiedUtcMillis=20]");
    EXPECT_TRUE(RoomProperties().toString().endsWith(
        ", m_autoAddNewUsersToThisRoom=false, m_canUserSelfAddToThisRoom=false, m_canUserSelfRemoveFromThisRoom=true]"));
    EXPECT_TRUE(RoomProperties().toString().startsWith("RoomProperties[m_specificRoomPermissions=RoomPermissions["));
}

TEST(Pictures, PrintSizesNotImagesAndIgnorePropertyBytes)
{
    const QByteArray image(1024, '\x7f');
    const UserPicture user(3, image, UserPictureProperties(), 1, 2);
    EXPECT_EQ(user.toString(), "UserPicture[m_userId=3, m_imageData.length()=1024, m_properties=UserPictureProperties[], "
                               "m_createdUtcMillis=1, m_lastModifiedUtcMillis=2]");
    const RoomPicture room(4, image, RoomPictureProperties(), 1, 2);
    EXPECT_EQ(room.toString(), "RoomPicture[m_roomId=4, m_imageData.size()=1024, m_properties=RoomPictureProperties[], "
                               "m_createdUtcMillis=1, m_lastModifiedUtcMillis=2]");
    EXPECT_EQ(UserPicture().toString(), "UserPicture[Null]");
    EXPECT_EQ(RoomPicture().toString(), "RoomPicture[Null]");
    EXPECT_TRUE(user.imageData().isSharedWith(image));

    EXPECT_TRUE(UserPictureProperties().toByteArray().isEmpty());
    EXPECT_TRUE(RoomPictureProperties().toByteArray().isEmpty());
    EXPECT_EQ(UserPictureProperties::fromByteArray("anything"), UserPictureProperties());
    EXPECT_EQ(RoomPictureProperties::fromByteArray("anything"), RoomPictureProperties());
}

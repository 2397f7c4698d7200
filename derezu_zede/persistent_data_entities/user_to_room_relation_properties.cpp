#include "user_to_room_relation_properties.h"

#include "arg_map.h"
#include "property_record_writer.h"
#include "to_string_builder.h"

namespace {

enum UserToRoomRelationPropertyKey : qint16 {
    IsModeratorKey = 1,
    IsArchivedKey = 2,
    IsPinnedKey = 3,
    IsNotificationsMutedKey = 4,
    PersonalRoomPermissionsKey = 5,
};

} // namespace

QByteArray UserToRoomRelationProperties::toByteArray() const
{
    // Four Bool pairs of 10 bytes and the 250-byte permission set in its 13 bytes of framing.
    PropertyRecordWriter writer(5, 4 * 10 + 13 + 250);
    writer.writeBool(IsModeratorKey, m_isModerator);
    writer.writeBool(IsArchivedKey, m_isArchived);
    writer.writeBool(IsPinnedKey, m_isPinned);
    writer.writeBool(IsNotificationsMutedKey, m_isNotificationsMuted);
    writer.writeByteArray(PersonalRoomPermissionsKey, m_personalRoomPermissions.toByteArray());
    return writer.toByteArray();
}

UserToRoomRelationProperties UserToRoomRelationProperties::fromByteArray(const QByteArray &bytes)
{
    UserToRoomRelationProperties result;
    ArgMap map;
    if (!ArgMap::fromByteArray(bytes, &map))
        return result;
    result.m_isModerator = map.boolValue(IsModeratorKey, false);
    result.m_isArchived = map.boolValue(IsArchivedKey, false);
    result.m_isPinned = map.boolValue(IsPinnedKey, false);
    result.m_isNotificationsMuted = map.boolValue(IsNotificationsMutedKey, false);
    result.m_personalRoomPermissions =
        RoomPermissions::fromByteArray(map.byteArrayValue(PersonalRoomPermissionsKey, QByteArray()));
    return result;
}

QString UserToRoomRelationProperties::toString() const
{
    ToStringBuilder builder(QStringLiteral("UserToRoomRelationProperties"));
    builder.addBool(QStringLiteral("m_isModerator"), m_isModerator);
    builder.addBool(QStringLiteral("m_isArchived"), m_isArchived);
    builder.addBool(QStringLiteral("m_isPinned"), m_isPinned);
    builder.addBool(QStringLiteral("m_isNotificationsMuted"), m_isNotificationsMuted);
    builder.add(QStringLiteral("m_personalRoomPermissions.toString()"), m_personalRoomPermissions.toString());
    return builder.toString();
}

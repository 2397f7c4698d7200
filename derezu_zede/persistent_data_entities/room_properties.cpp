#include "room_properties.h"

#include "arg_map.h"
#include "property_record_writer.h"
#include "to_string_builder.h"

namespace {

enum RoomPropertyKey : qint16 {
    SpecificRoomPermissions = 1,
    AutoAddNewUsersToThisRoom = 2,
    CanUserSelfAddToThisRoom = 3,
    CanUserSelfRemoveFromThisRoom = 4,
};

} // namespace

QByteArray RoomProperties::toByteArray() const
{
    PropertyRecordWriter writer(4);
    writer.writeByteArray(SpecificRoomPermissions, m_specificRoomPermissions.toByteArray());
    writer.writeBool(AutoAddNewUsersToThisRoom, m_autoAddNewUsersToThisRoom);
    writer.writeBool(CanUserSelfAddToThisRoom, m_canUserSelfAddToThisRoom);
    writer.writeBool(CanUserSelfRemoveFromThisRoom, m_canUserSelfRemoveFromThisRoom);
    return writer.toByteArray();
}

RoomProperties RoomProperties::fromByteArray(const QByteArray &bytes)
{
    RoomProperties properties;
    ArgMap map;
    if (!ArgMap::fromByteArray(bytes, &map))
        return properties;
    // Absent permission bytes are all Inherited; damaged ones read as Denied inside the permission set.
    properties.m_specificRoomPermissions =
        RoomPermissions::fromByteArray(map.byteArrayValue(SpecificRoomPermissions, QByteArray()));
    properties.m_autoAddNewUsersToThisRoom = map.boolValue(AutoAddNewUsersToThisRoom, false);
    properties.m_canUserSelfAddToThisRoom = map.boolValue(CanUserSelfAddToThisRoom, false);
    properties.m_canUserSelfRemoveFromThisRoom = map.boolValue(CanUserSelfRemoveFromThisRoom, true);
    return properties;
}

QString RoomProperties::toString() const
{
    static const QString className = QStringLiteral("RoomProperties");
    ToStringBuilder builder(className);
    builder.add(QStringLiteral("m_specificRoomPermissions.toString()"), m_specificRoomPermissions.toString());
    builder.addBool(QStringLiteral("m_autoAddNewUsersToThisRoom"), m_autoAddNewUsersToThisRoom);
    builder.addBool(QStringLiteral("m_canUserSelfAddToThisRoom"), m_canUserSelfAddToThisRoom);
    builder.addBool(QStringLiteral("m_canUserSelfRemoveFromThisRoom"), m_canUserSelfRemoveFromThisRoom);
    return builder.toString();
}

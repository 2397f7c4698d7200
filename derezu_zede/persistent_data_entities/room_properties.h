#pragma once

#include "property_record_fields.h"
#include "room_permissions.h"

#include <QByteArray>
#include <QString>

// A room's own permission settings and the self-service flags that govern how users join and leave it. Stored as
// an ArgMap: 1 permissions (ByteArray; absent bytes are all Inherited, damaged ones read as Denied inside the
// permission set), 2 auto-add, 3 self-add, 4 self-remove (Bool each).
class RoomProperties
{
#define RoomProperties_FIELDS(F)                                                                                       \
    F(RoomPermissions, specificRoomPermissions, {}, Text, SpecificRoomPermissionsKey, setSpecificRoomPermissions)      \
    F(bool, autoAddNewUsersToThisRoom, {}, Value, AutoAddNewUsersToThisRoomKey, setAutoAddNewUsersToThisRoom)          \
    F(bool, canUserSelfAddToThisRoom, {}, Value, CanUserSelfAddToThisRoomKey, setCanUserSelfAddToThisRoom)             \
    F(bool, canUserSelfRemoveFromThisRoom, {true}, Value, CanUserSelfRemoveFromThisRoomKey,                            \
      setCanUserSelfRemoveFromThisRoom)
    TESMAR_PROPERTY_RECORD_FIELDS(RoomProperties)
};

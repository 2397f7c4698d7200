#pragma once

#include "room_permissions.h"

#include <QByteArray>
#include <QString>

// A room's own permission settings and the self-service flags that govern how users join and leave it.
class RoomProperties
{
public:
    RoomProperties() = default;

    const RoomPermissions &specificRoomPermissions() const { return m_specificRoomPermissions; }
    bool autoAddNewUsersToThisRoom() const { return m_autoAddNewUsersToThisRoom; }
    bool canUserSelfAddToThisRoom() const { return m_canUserSelfAddToThisRoom; }
    bool canUserSelfRemoveFromThisRoom() const { return m_canUserSelfRemoveFromThisRoom; }

    void setSpecificRoomPermissions(const RoomPermissions &permissions) { m_specificRoomPermissions = permissions; }
    void setAutoAddNewUsersToThisRoom(bool value) { m_autoAddNewUsersToThisRoom = value; }
    void setCanUserSelfAddToThisRoom(bool value) { m_canUserSelfAddToThisRoom = value; }
    void setCanUserSelfRemoveFromThisRoom(bool value) { m_canUserSelfRemoveFromThisRoom = value; }

    // ArgMap: 1 permissions (ByteArray), 2 auto-add, 3 self-add, 4 self-remove (Bool each); every key written.
    QByteArray toByteArray() const;
    // Missing keys take the defaults; bytes that are no ArgMap give the default record.
    static RoomProperties fromByteArray(const QByteArray &bytes);

    QString toString() const;

    friend bool operator==(const RoomProperties &, const RoomProperties &) = default;

private:
    RoomPermissions m_specificRoomPermissions;
    bool m_autoAddNewUsersToThisRoom = false;
    bool m_canUserSelfAddToThisRoom = false;
    bool m_canUserSelfRemoveFromThisRoom = true;
};

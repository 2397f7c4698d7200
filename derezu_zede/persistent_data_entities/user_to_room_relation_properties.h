#pragma once

// The settings of one membership: moderator, archived, pinned and muted flags and the member's personal room
// permissions. Its bytes also enter the checksum of the users-to-rooms chart, so their form is fixed.

#include "room_permissions.h"

#include <QByteArray>
#include <QString>

class UserToRoomRelationProperties
{
public:
    UserToRoomRelationProperties() = default;

    bool isModerator() const { return m_isModerator; }
    void setIsModerator(bool isModerator) { m_isModerator = isModerator; }
    bool isArchived() const { return m_isArchived; }
    void setIsArchived(bool isArchived) { m_isArchived = isArchived; }
    bool isPinned() const { return m_isPinned; }
    void setIsPinned(bool isPinned) { m_isPinned = isPinned; }
    bool isNotificationsMuted() const { return m_isNotificationsMuted; }
    void setIsNotificationsMuted(bool isNotificationsMuted) { m_isNotificationsMuted = isNotificationsMuted; }
    const RoomPermissions &personalRoomPermissions() const { return m_personalRoomPermissions; }
    void setPersonalRoomPermissions(const RoomPermissions &permissions) { m_personalRoomPermissions = permissions; }

    QByteArray toByteArray() const;
    // Never fails: bytes that are no record give the defaults, a key of the wrong type its fallback.
    static UserToRoomRelationProperties fromByteArray(const QByteArray &bytes);

    QString toString() const;

    friend bool operator==(const UserToRoomRelationProperties &, const UserToRoomRelationProperties &) = default;

private:
    bool m_isModerator = false;
    bool m_isArchived = false;
    bool m_isPinned = false;
    bool m_isNotificationsMuted = false;
    RoomPermissions m_personalRoomPermissions;
};

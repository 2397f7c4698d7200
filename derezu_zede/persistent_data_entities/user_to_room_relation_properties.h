#pragma once

// The settings of one membership: moderator, archived, pinned and muted flags and the member's personal room
// permissions. Its bytes also enter the checksum of the users-to-rooms chart, so their form is fixed.

#include "property_record_fields.h"
#include "room_permissions.h"

#include <QByteArray>
#include <QString>

class UserToRoomRelationProperties
{
#define UserToRoomRelationProperties_FIELDS(F)                                                                         \
    F(bool, isModerator, {}, Value, IsModeratorKey, setIsModerator)                                                    \
    F(bool, isArchived, {}, Value, IsArchivedKey, setIsArchived)                                                       \
    F(bool, isPinned, {}, Value, IsPinnedKey, setIsPinned)                                                             \
    F(bool, isNotificationsMuted, {}, Value, IsNotificationsMutedKey, setIsNotificationsMuted)                         \
    F(RoomPermissions, personalRoomPermissions, {}, Text, PersonalRoomPermissionsKey, setPersonalRoomPermissions)
    TESMAR_PROPERTY_RECORD_FIELDS(UserToRoomRelationProperties)
};

/*
 * Numbers the five membership settings for the property record and supplies its codec; the field
 * list refers to these keys by name.
 */
#include "user_to_room_relation_properties.h"

namespace {

enum UserToRoomRelationPropertyKey : qint16 {
    IsModeratorKey = 1,
    IsArchivedKey = 2,
    IsPinnedKey = 3,
    IsNotificationsMutedKey = 4,
    PersonalRoomPermissionsKey = 5,
};

} // namespace

TESMAR_PROPERTY_RECORD_CODEC(UserToRoomRelationProperties)

/*
 * Assigns the stored key numbers of RoomProperties, which existing records depend on, and
 * generates its codec.
 */
#include "room_properties.h"

namespace {

enum RoomPropertyKey : qint16 {
    SpecificRoomPermissionsKey = 1,
    AutoAddNewUsersToThisRoomKey = 2,
    CanUserSelfAddToThisRoomKey = 3,
    CanUserSelfRemoveFromThisRoomKey = 4,
};

} // namespace

TESMAR_PROPERTY_RECORD_CODEC(RoomProperties)

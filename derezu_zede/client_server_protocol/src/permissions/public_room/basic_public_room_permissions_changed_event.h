#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "room_permissions.h"

namespace client_server_protocol {

// Tells every session the basic permissions of public rooms after a change.
// Its text names only the set, even for the null event.
class BasicPublicRoomPermissionsChangedEvent : public NetworkMessage
{
#define BasicPublicRoomPermissionsChangedEvent_FIELDS(F)                                                               \
    F(RoomPermissions, basicPublicRoomPermissions, {}, Text, Required, PermissionSetWire<RoomPermissions>)
    TESMAR_EVENT_FIELDS(BasicPublicRoomPermissionsChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicPublicRoomPermissionsChangedEvent)

} // namespace client_server_protocol

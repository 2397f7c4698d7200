#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "room_permissions.h"

namespace client_server_protocol {

// Tells every session the basic permissions of private rooms after a change.
// Its text names only the set, even for the null event.
class BasicPrivateRoomPermissionsChangedEvent : public NetworkMessage
{
#define BasicPrivateRoomPermissionsChangedEvent_FIELDS(F)                                                              \
    F(RoomPermissions, basicPrivateRoomPermissions, {}, Text, Required, PermissionSetWire<RoomPermissions>)
    TESMAR_EVENT_FIELDS(BasicPrivateRoomPermissionsChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicPrivateRoomPermissionsChangedEvent)

} // namespace client_server_protocol

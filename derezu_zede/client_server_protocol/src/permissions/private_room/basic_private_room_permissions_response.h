#pragma once

#include "network_message_class.h"
#include "response.h"
#include "room_permissions.h"

namespace client_server_protocol {

// The basic permissions of private rooms as stored. It carries no error: a logged-in user may always read them.
class BasicPrivateRoomPermissionsResponse : public Response
{
#define BasicPrivateRoomPermissionsResponse_FIELDS(F)                                                                  \
    F(RoomPermissions, basicPrivateRoomPermissions, {}, Text, Required, PermissionSetWire<RoomPermissions>)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(BasicPrivateRoomPermissionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicPrivateRoomPermissionsResponse)

} // namespace client_server_protocol

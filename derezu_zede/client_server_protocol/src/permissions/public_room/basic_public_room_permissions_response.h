#pragma once

#include "network_message_class.h"
#include "response.h"
#include "room_permissions.h"

namespace client_server_protocol {

// The basic permissions of public rooms as stored. It carries no error: a logged-in user may always read them.
class BasicPublicRoomPermissionsResponse : public Response
{
#define BasicPublicRoomPermissionsResponse_FIELDS(F)                                                                   \
    F(RoomPermissions, basicPublicRoomPermissions, {}, Text, Required, PermissionSetWire<RoomPermissions>)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(BasicPublicRoomPermissionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicPublicRoomPermissionsResponse)

} // namespace client_server_protocol

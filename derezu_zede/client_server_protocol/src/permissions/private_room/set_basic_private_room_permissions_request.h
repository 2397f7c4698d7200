#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "room_permissions.h"

namespace client_server_protocol {

// Replaces the basic permissions of private rooms with a complete new set.
class SetBasicPrivateRoomPermissionsRequest : public Request
{
#define SetBasicPrivateRoomPermissionsRequest_FIELDS(F)                                                                \
    F(RoomPermissions, basicPrivateRoomPermissions, {}, Text, Required, PermissionSetWire<RoomPermissions>)
    TESMAR_REQUEST_FIELDS(SetBasicPrivateRoomPermissionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetBasicPrivateRoomPermissionsRequest)
TESMAR_ERROR_RESPONSE(SetBasicPrivateRoomPermissionsRequest, SetBasicPrivateRoomPermissionsResponse)

// Confirms that the new set is stored, or tells why it is not.
class SetBasicPrivateRoomPermissionsResponse : public Response
{
#define SetBasicPrivateRoomPermissionsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetBasicPrivateRoomPermissionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetBasicPrivateRoomPermissionsResponse)

} // namespace client_server_protocol

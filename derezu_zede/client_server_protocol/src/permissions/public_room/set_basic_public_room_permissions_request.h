#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "room_permissions.h"

namespace client_server_protocol {

// Replaces the basic permissions of public rooms with a complete new set.
class SetBasicPublicRoomPermissionsRequest : public Request
{
#define SetBasicPublicRoomPermissionsRequest_FIELDS(F)                                                                 \
    F(RoomPermissions, basicPublicRoomPermissions, {}, Text, Required, PermissionSetWire<RoomPermissions>)
    TESMAR_REQUEST_FIELDS(SetBasicPublicRoomPermissionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetBasicPublicRoomPermissionsRequest)
TESMAR_ERROR_RESPONSE(SetBasicPublicRoomPermissionsRequest, SetBasicPublicRoomPermissionsResponse)

// Confirms that the new set is stored, or tells why it is not.
class SetBasicPublicRoomPermissionsResponse : public Response
{
#define SetBasicPublicRoomPermissionsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetBasicPublicRoomPermissionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetBasicPublicRoomPermissionsResponse)

} // namespace client_server_protocol

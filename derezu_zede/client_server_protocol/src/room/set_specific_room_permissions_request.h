#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "room_permissions.h"

namespace client_server_protocol {

// Replaces the permission set of a room itself, which lies over the basic set of its kind.
class SetSpecificRoomPermissionsRequest : public Request
{
#define SetSpecificRoomPermissionsRequest_FIELDS(F)                                                                    \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(RoomPermissions, specificRoomPermissions, {}, Text, Required, PermissionSetWire<RoomPermissions>)
    TESMAR_REQUEST_FIELDS(SetSpecificRoomPermissionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetSpecificRoomPermissionsRequest)
TESMAR_ERROR_RESPONSE(SetSpecificRoomPermissionsRequest, SetSpecificRoomPermissionsResponse)

// Confirms the new permission set, or carries why it was refused.
class SetSpecificRoomPermissionsResponse : public Response
{
#define SetSpecificRoomPermissionsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetSpecificRoomPermissionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetSpecificRoomPermissionsResponse)

} // namespace client_server_protocol

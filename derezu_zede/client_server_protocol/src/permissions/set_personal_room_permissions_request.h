#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "room_permissions.h"

namespace client_server_protocol {

// Replaces a member's personal permission set in one room, which lies over the room's own set.
class SetPersonalRoomPermissionsRequest : public Request
{
#define SetPersonalRoomPermissionsRequest_FIELDS(F)                                                                    \
    F(qint64, userId, {}, Value)                                                                                       \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(RoomPermissions, personalRoomPermissions, {}, Text, Required, PermissionSetWire<RoomPermissions>)
    TESMAR_REQUEST_FIELDS(SetPersonalRoomPermissionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPersonalRoomPermissionsRequest)
TESMAR_ERROR_RESPONSE(SetPersonalRoomPermissionsRequest, SetPersonalRoomPermissionsResponse)

// Confirms the new permission set, or carries why it was refused.
class SetPersonalRoomPermissionsResponse : public Response
{
#define SetPersonalRoomPermissionsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetPersonalRoomPermissionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPersonalRoomPermissionsResponse)

} // namespace client_server_protocol

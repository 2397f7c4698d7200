#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Ends a user's membership in a public room.
class RemoveUserFromPublicRoomRequest : public Request
{
#define RemoveUserFromPublicRoomRequest_FIELDS(F)                                                                      \
    F(qint64, userId, {}, Value)                                                                                       \
    F(qint64, roomId, {}, Value)
    TESMAR_REQUEST_FIELDS(RemoveUserFromPublicRoomRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(RemoveUserFromPublicRoomRequest)
TESMAR_ERROR_RESPONSE(RemoveUserFromPublicRoomRequest, RemoveUserFromPublicRoomResponse)

// Confirms the removal, or carries why it was refused.
class RemoveUserFromPublicRoomResponse : public Response
{
#define RemoveUserFromPublicRoomResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(RemoveUserFromPublicRoomResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(RemoveUserFromPublicRoomResponse)

} // namespace client_server_protocol

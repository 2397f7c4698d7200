#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Deletes a room with its memberships and chat history.
class DeleteRoomRequest : public Request
{
#define DeleteRoomRequest_FIELDS(F) F(qint64, roomId, {}, Value)
    TESMAR_REQUEST_FIELDS(DeleteRoomRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteRoomRequest)
TESMAR_ERROR_RESPONSE(DeleteRoomRequest, DeleteRoomResponse)

// Confirms a room deletion, or carries why it was refused.
class DeleteRoomResponse : public Response
{
#define DeleteRoomResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(DeleteRoomResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteRoomResponse)

} // namespace client_server_protocol

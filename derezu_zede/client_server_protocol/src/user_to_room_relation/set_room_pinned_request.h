#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Sets the requester's own pinned flag of one of its rooms.
class SetRoomPinnedRequest : public Request
{
#define SetRoomPinnedRequest_FIELDS(F)                                                                                 \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(bool, isRoomPinned, {}, Value, Required, RoomFlagWire)
    TESMAR_REQUEST_FIELDS(SetRoomPinnedRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRoomPinnedRequest)
TESMAR_ERROR_RESPONSE(SetRoomPinnedRequest, SetRoomPinnedResponse)

// Confirms the flag, or carries why it was refused.
class SetRoomPinnedResponse : public Response
{
#define SetRoomPinnedResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetRoomPinnedResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRoomPinnedResponse)

} // namespace client_server_protocol

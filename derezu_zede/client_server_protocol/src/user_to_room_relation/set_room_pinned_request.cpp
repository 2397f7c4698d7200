#include "set_room_pinned_request.h"

#include "message_fields.h"
#include "room_flag_wire.h"

namespace client_server_protocol {

SetRoomPinnedRequest::SetRoomPinnedRequest()
    : Request(NetworkMessageType::SetRoomPinnedRequest)
{
}

SetRoomPinnedRequest::SetRoomPinnedRequest(quint32 requestId, qint64 roomId, bool isRoomPinned)
    : Request(NetworkMessageType::SetRoomPinnedRequest, requestId)
    , m_roomId(roomId)
    , m_isRoomPinned(isRoomPinned)
{
}

auto SetRoomPinnedRequest::wireFields()
{
    using R = SetRoomPinnedRequest;
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_roomId">(&R::m_roomId),
                         field<"m_isRoomPinned", RoomFlagWire>(&R::m_isRoomPinned));
}

TESMAR_MESSAGE_CODEC(SetRoomPinnedRequest)

SetRoomPinnedResponse::SetRoomPinnedResponse()
    : Response(NetworkMessageType::SetRoomPinnedResponse)
{
}

SetRoomPinnedResponse::SetRoomPinnedResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetRoomPinnedResponse, requestId, error)
{
}

auto SetRoomPinnedResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetRoomPinnedResponse)

} // namespace client_server_protocol

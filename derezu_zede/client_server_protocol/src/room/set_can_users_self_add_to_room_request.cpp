#include "set_can_users_self_add_to_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetCanUsersSelfAddToRoomRequest::SetCanUsersSelfAddToRoomRequest()
    : Request(NetworkMessageType::SetCanUsersSelfAddToRoomRequest)
{
}

SetCanUsersSelfAddToRoomRequest::SetCanUsersSelfAddToRoomRequest(quint32 requestId, qint64 roomId,
                                                                 bool canUsersSelfAddToRoom)
    : Request(NetworkMessageType::SetCanUsersSelfAddToRoomRequest, requestId)
    , m_roomId(roomId)
    , m_canUsersSelfAddToRoom(canUsersSelfAddToRoom)
{
}

auto SetCanUsersSelfAddToRoomRequest::wireFields()
{
    using R = SetCanUsersSelfAddToRoomRequest;
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_roomId">(&R::m_roomId),
                         field<"m_canUsersSelfAddToRoom">(&R::m_canUsersSelfAddToRoom));
}

TESMAR_MESSAGE_CODEC(SetCanUsersSelfAddToRoomRequest)

SetCanUsersSelfAddToRoomResponse::SetCanUsersSelfAddToRoomResponse()
    : Response(NetworkMessageType::SetCanUsersSelfAddToRoomResponse)
{
}

SetCanUsersSelfAddToRoomResponse::SetCanUsersSelfAddToRoomResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetCanUsersSelfAddToRoomResponse, requestId, error)
{
}

auto SetCanUsersSelfAddToRoomResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetCanUsersSelfAddToRoomResponse)

} // namespace client_server_protocol

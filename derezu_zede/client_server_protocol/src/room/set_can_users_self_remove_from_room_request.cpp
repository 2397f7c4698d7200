#include "set_can_users_self_remove_from_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetCanUsersSelfRemoveFromRoomRequest::SetCanUsersSelfRemoveFromRoomRequest()
    : Request(NetworkMessageType::SetCanUsersSelfRemoveFromRoomRequest)
{
}

SetCanUsersSelfRemoveFromRoomRequest::SetCanUsersSelfRemoveFromRoomRequest(quint32 requestId, qint64 roomId,
                                                                           bool canUsersSelfRemoveFromRoom)
    : Request(NetworkMessageType::SetCanUsersSelfRemoveFromRoomRequest, requestId)
    , m_roomId(roomId)
    , m_canUsersSelfRemoveFromRoom(canUsersSelfRemoveFromRoom)
{
}

auto SetCanUsersSelfRemoveFromRoomRequest::wireFields()
{
    using R = SetCanUsersSelfRemoveFromRoomRequest;
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_roomId">(&R::m_roomId),
                         field<"m_canUsersSelfRemoveFromRoom">(&R::m_canUsersSelfRemoveFromRoom));
}

TESMAR_MESSAGE_CODEC(SetCanUsersSelfRemoveFromRoomRequest)

SetCanUsersSelfRemoveFromRoomResponse::SetCanUsersSelfRemoveFromRoomResponse()
    : Response(NetworkMessageType::SetCanUsersSelfRemoveFromRoomResponse)
{
}

SetCanUsersSelfRemoveFromRoomResponse::SetCanUsersSelfRemoveFromRoomResponse(quint32 requestId,
                                                                             const ResponseError &error)
    : Response(NetworkMessageType::SetCanUsersSelfRemoveFromRoomResponse, requestId, error)
{
}

auto SetCanUsersSelfRemoveFromRoomResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetCanUsersSelfRemoveFromRoomResponse)

} // namespace client_server_protocol

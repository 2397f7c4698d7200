#include "set_auto_add_new_users_to_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetAutoAddNewUsersToRoomRequest::SetAutoAddNewUsersToRoomRequest()
    : Request(NetworkMessageType::SetAutoAddNewUsersToRoomRequest)
{
}

SetAutoAddNewUsersToRoomRequest::SetAutoAddNewUsersToRoomRequest(quint32 requestId, qint64 roomId,
                                                                 bool autoAddNewUsersToRoom)
    : Request(NetworkMessageType::SetAutoAddNewUsersToRoomRequest, requestId)
    , m_roomId(roomId)
    , m_autoAddNewUsersToRoom(autoAddNewUsersToRoom)
{
}

auto SetAutoAddNewUsersToRoomRequest::wireFields()
{
    using R = SetAutoAddNewUsersToRoomRequest;
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_roomId">(&R::m_roomId),
                         field<"m_autoAddNewUsersToRoom">(&R::m_autoAddNewUsersToRoom));
}

TESMAR_MESSAGE_CODEC(SetAutoAddNewUsersToRoomRequest)

SetAutoAddNewUsersToRoomResponse::SetAutoAddNewUsersToRoomResponse()
    : Response(NetworkMessageType::SetAutoAddNewUsersToRoomResponse)
{
}

SetAutoAddNewUsersToRoomResponse::SetAutoAddNewUsersToRoomResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetAutoAddNewUsersToRoomResponse, requestId, error)
{
}

auto SetAutoAddNewUsersToRoomResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetAutoAddNewUsersToRoomResponse)

} // namespace client_server_protocol

#include "remove_user_from_public_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

RemoveUserFromPublicRoomRequest::RemoveUserFromPublicRoomRequest()
    : Request(NetworkMessageType::RemoveUserFromPublicRoomRequest)
{
}

RemoveUserFromPublicRoomRequest::RemoveUserFromPublicRoomRequest(quint32 requestId, qint64 userId, qint64 roomId)
    : Request(NetworkMessageType::RemoveUserFromPublicRoomRequest, requestId)
    , m_userId(userId)
    , m_roomId(roomId)
{
}

auto RemoveUserFromPublicRoomRequest::wireFields()
{
    using R = RemoveUserFromPublicRoomRequest;
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_userId">(&R::m_userId),
                         field<"m_roomId">(&R::m_roomId));
}

TESMAR_MESSAGE_CODEC(RemoveUserFromPublicRoomRequest)

RemoveUserFromPublicRoomResponse::RemoveUserFromPublicRoomResponse()
    : Response(NetworkMessageType::RemoveUserFromPublicRoomResponse)
{
}

RemoveUserFromPublicRoomResponse::RemoveUserFromPublicRoomResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::RemoveUserFromPublicRoomResponse, requestId, error)
{
}

auto RemoveUserFromPublicRoomResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(RemoveUserFromPublicRoomResponse)

} // namespace client_server_protocol

#include "add_user_to_public_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

AddUserToPublicRoomRequest::AddUserToPublicRoomRequest()
    : Request(NetworkMessageType::AddUserToPublicRoomRequest)
{
}

AddUserToPublicRoomRequest::AddUserToPublicRoomRequest(quint32 requestId, qint64 userId, qint64 roomId)
    : Request(NetworkMessageType::AddUserToPublicRoomRequest, requestId)
    , m_userId(userId)
    , m_roomId(roomId)
{
}

auto AddUserToPublicRoomRequest::wireFields()
{
    using R = AddUserToPublicRoomRequest;
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_userId">(&R::m_userId),
                         field<"m_roomId">(&R::m_roomId));
}

TESMAR_MESSAGE_CODEC(AddUserToPublicRoomRequest)

AddUserToPublicRoomResponse::AddUserToPublicRoomResponse()
    : Response(NetworkMessageType::AddUserToPublicRoomResponse)
{
}

AddUserToPublicRoomResponse::AddUserToPublicRoomResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::AddUserToPublicRoomResponse, requestId, error)
{
}

auto AddUserToPublicRoomResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(AddUserToPublicRoomResponse)

} // namespace client_server_protocol

#include "create_private_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

CreatePrivateRoomRequest::CreatePrivateRoomRequest()
    : Request(NetworkMessageType::CreatePrivateRoomRequest)
{
}

CreatePrivateRoomRequest::CreatePrivateRoomRequest(quint32 requestId, qint64 userId)
    : Request(NetworkMessageType::CreatePrivateRoomRequest, requestId)
    , m_userId(userId)
{
}

auto CreatePrivateRoomRequest::wireFields()
{
    using R = CreatePrivateRoomRequest;
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_userId">(&R::m_userId));
}

TESMAR_MESSAGE_CODEC(CreatePrivateRoomRequest)

} // namespace client_server_protocol

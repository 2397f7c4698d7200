#include "send_invite_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SendInviteRequest::SendInviteRequest()
    : Request(NetworkMessageType::SendInviteRequest)
{
}

SendInviteRequest::SendInviteRequest(quint32 requestId, qint64 roomId, qint64 recipientUserId)
    : Request(NetworkMessageType::SendInviteRequest, requestId)
    , m_roomId(roomId)
    , m_recipientUserId(recipientUserId)
{
}

auto SendInviteRequest::wireFields()
{
    return messageFields(field<"m_roomId">(&SendInviteRequest::m_roomId),
                         field<"m_recipientUserId">(&SendInviteRequest::m_recipientUserId));
}

TESMAR_MESSAGE_CODEC(SendInviteRequest)

SendInviteResponse::SendInviteResponse()
    : Response(NetworkMessageType::SendInviteResponse)
{
}

SendInviteResponse::SendInviteResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SendInviteResponse, requestId, error)
{
}

auto SendInviteResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SendInviteResponse)

} // namespace client_server_protocol

#include "accept_invite_request.h"

#include "message_fields.h"

namespace client_server_protocol {

AcceptInviteRequest::AcceptInviteRequest()
    : Request(NetworkMessageType::AcceptInviteRequest)
{
}

AcceptInviteRequest::AcceptInviteRequest(quint32 requestId, qint64 roomId, qint64 senderUserId)
    : Request(NetworkMessageType::AcceptInviteRequest, requestId)
    , m_roomId(roomId)
    , m_senderUserId(senderUserId)
{
}

auto AcceptInviteRequest::wireFields()
{
    return messageFields(field<"m_roomId">(&AcceptInviteRequest::m_roomId),
                         field<"m_senderUserId">(&AcceptInviteRequest::m_senderUserId));
}

TESMAR_MESSAGE_CODEC(AcceptInviteRequest)

AcceptInviteResponse::AcceptInviteResponse()
    : Response(NetworkMessageType::AcceptInviteResponse)
{
}

AcceptInviteResponse::AcceptInviteResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::AcceptInviteResponse, requestId, error)
{
}

auto AcceptInviteResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(AcceptInviteResponse)

} // namespace client_server_protocol

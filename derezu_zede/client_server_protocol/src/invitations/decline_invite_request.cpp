#include "decline_invite_request.h"

#include "message_fields.h"

namespace client_server_protocol {

DeclineInviteRequest::DeclineInviteRequest()
    : Request(NetworkMessageType::DeclineInviteRequest)
{
}

DeclineInviteRequest::DeclineInviteRequest(quint32 requestId, qint64 roomId, qint64 senderUserId)
    : Request(NetworkMessageType::DeclineInviteRequest, requestId)
    , m_roomId(roomId)
    , m_senderUserId(senderUserId)
{
}

auto DeclineInviteRequest::wireFields()
{
    return messageFields(field<"m_roomId">(&DeclineInviteRequest::m_roomId),
                         field<"m_senderUserId">(&DeclineInviteRequest::m_senderUserId));
}

TESMAR_MESSAGE_CODEC(DeclineInviteRequest)

DeclineInviteResponse::DeclineInviteResponse()
    : Response(NetworkMessageType::DeclineInviteResponse)
{
}

DeclineInviteResponse::DeclineInviteResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::DeclineInviteResponse, requestId, error)
{
}

auto DeclineInviteResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(DeclineInviteResponse)

} // namespace client_server_protocol

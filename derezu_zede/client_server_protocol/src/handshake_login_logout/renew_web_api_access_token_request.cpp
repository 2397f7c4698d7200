#include "renew_web_api_access_token_request.h"

#include "message_fields.h"

namespace client_server_protocol {

RenewWebApiAccessTokenRequest::RenewWebApiAccessTokenRequest()
    : Request(NetworkMessageType::RenewWebApiAccessTokenRequest)
{
}

RenewWebApiAccessTokenRequest::RenewWebApiAccessTokenRequest(quint32 requestId, qint64 targetUserId,
                                                             qint64 expireUtcInMillis)
    : Request(NetworkMessageType::RenewWebApiAccessTokenRequest, requestId)
    , m_targetUserId(targetUserId)
    , m_expireUtcInMillis(expireUtcInMillis)
{
}

auto RenewWebApiAccessTokenRequest::wireFields()
{
    return messageFields(field<"m_targetUserId">(&RenewWebApiAccessTokenRequest::m_targetUserId),
                         field<"m_expireUtcInMillis">(&RenewWebApiAccessTokenRequest::m_expireUtcInMillis));
}

TESMAR_MESSAGE_CODEC(RenewWebApiAccessTokenRequest)

} // namespace client_server_protocol

#include "user_session_infos_request.h"

#include "message_fields.h"

namespace client_server_protocol {

UserSessionInfosRequest::UserSessionInfosRequest()
    : Request(NetworkMessageType::UserSessionInfosRequest)
{
}

UserSessionInfosRequest::UserSessionInfosRequest(quint32 requestId, qint64 userId)
    : Request(NetworkMessageType::UserSessionInfosRequest, requestId)
    , m_userId(userId)
{
}

auto UserSessionInfosRequest::wireFields()
{
    return messageFields(MessageForm{.nullLabel = "isNull()"}, field<"m_userId">(&UserSessionInfosRequest::m_userId));
}

TESMAR_MESSAGE_CODEC(UserSessionInfosRequest)

} // namespace client_server_protocol

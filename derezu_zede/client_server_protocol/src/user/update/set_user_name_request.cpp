#include "set_user_name_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetUserNameRequest::SetUserNameRequest()
    : Request(NetworkMessageType::SetUserNameRequest)
{
}

SetUserNameRequest::SetUserNameRequest(quint32 requestId, qint64 userId, const QString &userName)
    : Request(NetworkMessageType::SetUserNameRequest, requestId)
    , m_userId(userId)
    , m_userName(userName)
{
}

auto SetUserNameRequest::wireFields()
{
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_userId">(&SetUserNameRequest::m_userId),
                         field<"m_userName">(&SetUserNameRequest::m_userName));
}

TESMAR_MESSAGE_CODEC(SetUserNameRequest)

} // namespace client_server_protocol

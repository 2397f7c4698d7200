#include "set_user_password_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetUserPasswordRequest::SetUserPasswordRequest()
    : Request(NetworkMessageType::SetUserPasswordRequest)
{
}

SetUserPasswordRequest::SetUserPasswordRequest(quint32 requestId, qint64 userId, const QString &currentPassword,
                                               const QString &newPassword)
    : Request(NetworkMessageType::SetUserPasswordRequest, requestId)
    , m_userId(userId)
    , m_currentPassword(currentPassword)
    , m_newPassword(newPassword)
{
}

auto SetUserPasswordRequest::wireFields()
{
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_userId">(&SetUserPasswordRequest::m_userId),
                         field<"m_currentPassword.length()">(&SetUserPasswordRequest::m_currentPassword),
                         field<"m_newPassword.length()">(&SetUserPasswordRequest::m_newPassword));
}

TESMAR_MESSAGE_CODEC(SetUserPasswordRequest)

} // namespace client_server_protocol

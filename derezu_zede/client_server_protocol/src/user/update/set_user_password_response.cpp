#include "set_user_password_response.h"

#include "message_fields.h"

namespace client_server_protocol {

SetUserPasswordResponse::SetUserPasswordResponse()
    : Response(NetworkMessageType::SetUserPasswordResponse)
{
}

SetUserPasswordResponse::SetUserPasswordResponse(quint32 requestId, const ResponseError &error, qint64 userId)
    : Response(NetworkMessageType::SetUserPasswordResponse, requestId, error)
    , m_userId(userId)
{
}

auto SetUserPasswordResponse::wireFields()
{
    return messageFields(field<"m_userId">(&SetUserPasswordResponse::m_userId));
}

TESMAR_MESSAGE_CODEC(SetUserPasswordResponse)

} // namespace client_server_protocol

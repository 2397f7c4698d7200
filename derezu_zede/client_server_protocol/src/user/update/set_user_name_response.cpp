#include "set_user_name_response.h"

#include "message_fields.h"

namespace client_server_protocol {

SetUserNameResponse::SetUserNameResponse()
    : Response(NetworkMessageType::SetUserNameResponse)
{
}

SetUserNameResponse::SetUserNameResponse(quint32 requestId, const ResponseError &error, qint64 userId)
    : Response(NetworkMessageType::SetUserNameResponse, requestId, error)
    , m_userId(userId)
{
}

auto SetUserNameResponse::wireFields()
{
    return messageFields(field<"m_userId">(&SetUserNameResponse::m_userId));
}

TESMAR_MESSAGE_CODEC(SetUserNameResponse)

} // namespace client_server_protocol

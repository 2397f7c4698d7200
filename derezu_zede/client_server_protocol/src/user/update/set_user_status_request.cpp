#include "set_user_status_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetUserStatusRequest::SetUserStatusRequest()
    : Request(NetworkMessageType::SetUserStatusRequest)
{
}

SetUserStatusRequest::SetUserStatusRequest(quint32 requestId, qint64 userId, const UserStatus &userStatus)
    : Request(NetworkMessageType::SetUserStatusRequest, requestId)
    , m_userId(userId)
    , m_userStatus(userStatus)
{
}

auto SetUserStatusRequest::wireFields()
{
    // A status number outside the table refuses the request rather than suspending the account.
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_userId">(&SetUserStatusRequest::m_userId),
                         field<"m_userStatus.name()">(&SetUserStatusRequest::m_userStatus));
}

TESMAR_MESSAGE_CODEC(SetUserStatusRequest)

SetUserStatusResponse::SetUserStatusResponse()
    : Response(NetworkMessageType::SetUserStatusResponse)
{
}

SetUserStatusResponse::SetUserStatusResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetUserStatusResponse, requestId, error)
{
}

auto SetUserStatusResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetUserStatusResponse)

} // namespace client_server_protocol

#include "force_user_to_change_its_password_request.h"

#include "message_fields.h"

namespace client_server_protocol {

ForceUserToChangeItsPasswordRequest::ForceUserToChangeItsPasswordRequest()
    : Request(NetworkMessageType::ForceUserToChangeItsPasswordRequest)
{
}

ForceUserToChangeItsPasswordRequest::ForceUserToChangeItsPasswordRequest(quint32 requestId, qint64 userId)
    : Request(NetworkMessageType::ForceUserToChangeItsPasswordRequest, requestId)
    , m_userId(userId)
{
}

auto ForceUserToChangeItsPasswordRequest::wireFields()
{
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_userId">(&ForceUserToChangeItsPasswordRequest::m_userId));
}

TESMAR_MESSAGE_CODEC(ForceUserToChangeItsPasswordRequest)

} // namespace client_server_protocol

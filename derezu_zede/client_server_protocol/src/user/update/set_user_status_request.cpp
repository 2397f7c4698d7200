#include "set_user_status_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto SetUserStatusRequest::wireFields()
{
    // A status number outside the table refuses the request rather than suspending the account.
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_userId">(&SetUserStatusRequest::m_userId),
                         field<"m_userStatus.name()">(&SetUserStatusRequest::m_userStatus));
}

TESMAR_MESSAGE_CODEC(SetUserStatusRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserStatusResponse)

} // namespace client_server_protocol

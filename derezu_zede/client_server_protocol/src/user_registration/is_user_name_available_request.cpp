#include "is_user_name_available_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto IsUserNameAvailableRequest::wireFields()
{
    // The text names the wanted user name only, not the request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_userName">(&IsUserNameAvailableRequest::m_userName));
}

TESMAR_MESSAGE_CODEC(IsUserNameAvailableRequest)

} // namespace client_server_protocol

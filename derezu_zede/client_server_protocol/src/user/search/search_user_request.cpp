#include "search_user_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto SearchUserRequest::wireFields()
{
    // The text names no request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_searchPhrase">(&SearchUserRequest::m_searchPhrase));
}

TESMAR_MESSAGE_CODEC(SearchUserRequest)

} // namespace client_server_protocol

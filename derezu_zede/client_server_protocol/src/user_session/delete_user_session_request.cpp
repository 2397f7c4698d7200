#include "delete_user_session_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto DeleteUserSessionRequest::wireFields()
{
    // The hash is raw bytes, so it prints in hexadecimal; any bytes, none included, are taken as the hash.
    return messageFields(MessageForm{.logReaderError = true},
                         field<"userSessionIdHash">(&DeleteUserSessionRequest::m_userSessionIdHash));
}

TESMAR_MESSAGE_CODEC(DeleteUserSessionRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(DeleteUserSessionResponse)

} // namespace client_server_protocol

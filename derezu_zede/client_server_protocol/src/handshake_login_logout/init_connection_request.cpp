#include "init_connection_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto InitConnectionRequest::wireFields()
{
    // The session id is a credential: the text names the session by its hash.
    return messageFields(field<"m_userSessionId.hash()">(&InitConnectionRequest::m_userSessionId));
}

TESMAR_MESSAGE_CODEC(InitConnectionRequest)

} // namespace client_server_protocol

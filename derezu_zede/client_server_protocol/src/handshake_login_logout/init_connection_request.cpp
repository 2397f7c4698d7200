#include "init_connection_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The session id is a credential: the text names the session by its hash.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(InitConnectionRequest)

} // namespace client_server_protocol

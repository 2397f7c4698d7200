#include "delete_user_session_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The hash is raw bytes, so it prints in hexadecimal; any bytes, none included, are taken as the hash.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(DeleteUserSessionRequest, MessageForm{.logReaderError = true})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(DeleteUserSessionResponse)

} // namespace client_server_protocol

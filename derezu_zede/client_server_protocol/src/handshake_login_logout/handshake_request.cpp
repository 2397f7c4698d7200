/*
 * Builds the handshake request's codec from the field list in its header.
 */
#include "handshake_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(HandshakeRequest, MessageForm{.logReaderError = true})

} // namespace client_server_protocol

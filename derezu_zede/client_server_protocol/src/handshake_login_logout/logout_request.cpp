/*
 * Builds the codecs of the logout request and of its answer.
 */
#include "logout_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(LogoutRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(LogoutResponse)

} // namespace client_server_protocol

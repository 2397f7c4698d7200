/*
 * Defines the codec that carries the settings record or an error.
 */
#include "web_client_options_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(WebClientOptionsResponse)

} // namespace client_server_protocol

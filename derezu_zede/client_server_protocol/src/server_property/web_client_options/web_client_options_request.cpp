/*
 * Defines the codec of a request without fields, whose null label is "isNull()".
 */
#include "web_client_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(WebClientOptionsRequest, MessageForm{.nullLabel = "isNull()"})

} // namespace client_server_protocol

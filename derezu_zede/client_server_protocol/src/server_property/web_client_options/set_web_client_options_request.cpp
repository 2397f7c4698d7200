/*
 * Defines the codecs of the replacing request and its confirmation; the request's text has no null
 * label.
 */
#include "set_web_client_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetWebClientOptionsRequest, MessageForm{.nullLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetWebClientOptionsResponse)

} // namespace client_server_protocol

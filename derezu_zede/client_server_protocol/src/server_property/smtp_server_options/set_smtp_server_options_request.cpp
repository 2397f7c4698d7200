/*
 * Defines the codecs of the settings request and its confirmation; the request's text has no null
 * label.
 */
#include "set_smtp_server_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetSmtpServerOptionsRequest, MessageForm{.nullLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetSmtpServerOptionsResponse)

} // namespace client_server_protocol

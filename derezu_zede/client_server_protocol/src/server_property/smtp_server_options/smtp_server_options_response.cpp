/*
 * Defines the codec that carries the settings record or an error.
 */
#include "smtp_server_options_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SmtpServerOptionsResponse)

} // namespace client_server_protocol

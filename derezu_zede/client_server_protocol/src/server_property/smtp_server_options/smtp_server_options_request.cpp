/*
 * Defines the codec of a request without fields of its own.
 */
#include "smtp_server_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SmtpServerOptionsRequest)

} // namespace client_server_protocol

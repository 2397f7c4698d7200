/*
 * Generates the codec of SendTestEmailRequest; the null label leaves the null flag out of the
 * text.
 */
#include "send_test_email_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SendTestEmailRequest, MessageForm{.nullLabel = nullptr})

} // namespace client_server_protocol

/*
 * Builds both call-accepting codecs from their field lists; only the request sets requestBaseText.
 */
#include "accept_call_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AcceptCallRequest, MessageForm{.requestBaseText = true})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AcceptCallResponse)

} // namespace client_server_protocol

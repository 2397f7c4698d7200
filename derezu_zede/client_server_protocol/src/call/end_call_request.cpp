#include "end_call_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The reason follows the initiator here; CallEndedEvent carries it before.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(EndCallRequest, MessageForm{.requestBaseText = true})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(EndCallResponse)

} // namespace client_server_protocol

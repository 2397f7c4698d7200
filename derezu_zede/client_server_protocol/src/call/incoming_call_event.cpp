/*
 * Builds the codec of the event that rings a callee.
 */
#include "incoming_call_event.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(IncomingCallEvent)

} // namespace client_server_protocol

#include "call_ended_event.h"

#include "message_fields.h"

namespace client_server_protocol {

// The reason stands before the initiator here, after it in EndCallRequest.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(CallEndedEvent)

} // namespace client_server_protocol

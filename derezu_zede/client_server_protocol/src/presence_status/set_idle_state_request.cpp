/*
 * Generates the codecs of the idle state request and its response.
 */
#include "set_idle_state_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetIdleStateRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetIdleStateResponse)

} // namespace client_server_protocol

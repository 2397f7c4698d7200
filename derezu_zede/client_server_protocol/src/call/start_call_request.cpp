/*
 * Builds the call start request's codec, covering room and callee set.
 */
#include "start_call_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(StartCallRequest)

} // namespace client_server_protocol

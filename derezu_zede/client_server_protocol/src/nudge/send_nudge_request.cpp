/*
 * Builds the codecs of the nudge request and of its answer.
 */
#include "send_nudge_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SendNudgeRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SendNudgeResponse)

} // namespace client_server_protocol

/*
 * Generates the codecs of the request that carries a chosen status and of its response.
 */
#include "set_presence_status_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetPresenceStatusRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetPresenceStatusResponse)

} // namespace client_server_protocol

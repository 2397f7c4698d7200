/*
 * Builds the codecs of the UDP ping and its answer together.
 */
#include "udp_ping_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UdpPingRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UdpPingResponse)

} // namespace client_server_protocol

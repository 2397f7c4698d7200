/*
 * Builds the ping times request's codec, whose one field is a count.
 */
#include "ping_times_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(PingTimesRequest)

} // namespace client_server_protocol

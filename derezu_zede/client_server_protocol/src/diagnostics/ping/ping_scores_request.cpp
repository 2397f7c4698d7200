/*
 * Builds the ping scores request's codec; its field list is empty.
 */
#include "ping_scores_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(PingScoresRequest)

} // namespace client_server_protocol

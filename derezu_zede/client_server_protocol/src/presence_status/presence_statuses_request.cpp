/*
 * Generates the request's codec from its field list, where the user ids are optional.
 */
#include "presence_statuses_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(PresenceStatusesRequest)

} // namespace client_server_protocol

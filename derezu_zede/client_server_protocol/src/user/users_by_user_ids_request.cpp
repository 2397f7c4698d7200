/*
 * Encodes and decodes the request for users by their ids.
 */
#include "users_by_user_ids_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UsersByUserIdsRequest)

} // namespace client_server_protocol

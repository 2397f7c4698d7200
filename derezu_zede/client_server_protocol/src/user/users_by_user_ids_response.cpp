/*
 * Encodes and decodes the found users, leaving out an error slot.
 */
#include "users_by_user_ids_response.h"

#include "message_fields.h"
#include "user_list_wires.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UsersByUserIdsResponse, WithoutErrorSlot())

} // namespace client_server_protocol

/*
 * Generates the codec of the request that joins several rooms at once.
 */
#include "add_user_to_public_rooms_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AddUserToPublicRoomsRequest, MessageForm{.requestIdLabel = nullptr})

} // namespace client_server_protocol

/*
 * Generates the codecs of the request to leave a public room and of its reply, which adds no
 * fields.
 */
#include "remove_user_from_public_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(RemoveUserFromPublicRoomRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(RemoveUserFromPublicRoomResponse)

} // namespace client_server_protocol

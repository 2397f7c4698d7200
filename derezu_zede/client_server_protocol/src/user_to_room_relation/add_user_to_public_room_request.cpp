/*
 * Generates the codecs of the request to join a public room and of its reply, which adds no
 * fields.
 */
#include "add_user_to_public_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AddUserToPublicRoomRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AddUserToPublicRoomResponse)

} // namespace client_server_protocol

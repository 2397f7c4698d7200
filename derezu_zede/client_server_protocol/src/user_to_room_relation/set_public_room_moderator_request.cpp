/*
 * Generates the codecs of the moderator role change and of its reply, which adds no fields.
 */
#include "set_public_room_moderator_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetPublicRoomModeratorRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetPublicRoomModeratorResponse)

} // namespace client_server_protocol

/*
 * Encodes and decodes both sides of a public room rename; the request's text omits the request id.
 */
#include "rename_public_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(RenamePublicRoomRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(RenamePublicRoomResponse)

} // namespace client_server_protocol

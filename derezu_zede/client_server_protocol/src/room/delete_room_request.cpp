/*
 * Encodes and decodes both sides of a room deletion; the request's text omits the request id.
 */
#include "delete_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(DeleteRoomRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(DeleteRoomResponse)

} // namespace client_server_protocol

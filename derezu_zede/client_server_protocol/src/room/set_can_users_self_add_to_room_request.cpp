/*
 * Encodes and decodes the switch for users joining a room themselves, and its answer; the
 * request's text omits the request id.
 */
#include "set_can_users_self_add_to_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetCanUsersSelfAddToRoomRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetCanUsersSelfAddToRoomResponse)

} // namespace client_server_protocol

/*
 * Encodes and decodes the switch for members leaving a room themselves, and its answer; the
 * request's text omits the request id.
 */
#include "set_can_users_self_remove_from_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetCanUsersSelfRemoveFromRoomRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetCanUsersSelfRemoveFromRoomResponse)

} // namespace client_server_protocol

/*
 * Encodes and decodes the switch for adding new users to a room, and its answer; the request's
 * text omits the request id.
 */
#include "set_auto_add_new_users_to_room_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetAutoAddNewUsersToRoomRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetAutoAddNewUsersToRoomResponse)

} // namespace client_server_protocol

/*
 * Encodes and decodes the rooms answer; room_wires.h supplies the wire types its field list names.
 */
#include "rooms_by_room_ids_response.h"

#include "message_fields.h"
#include "room_wires.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(RoomsByRoomIdsResponse, WithoutErrorSlot())

} // namespace client_server_protocol

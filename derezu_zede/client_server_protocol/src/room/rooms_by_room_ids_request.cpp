/*
 * Encodes and decodes the request that asks for rooms by id.
 */
#include "rooms_by_room_ids_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(RoomsByRoomIdsRequest)

} // namespace client_server_protocol

/*
 * Generates the codec of the response for private rooms, without an error slot.
 */
#include "basic_private_room_permissions_response.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(BasicPrivateRoomPermissionsResponse, WithoutErrorSlot())

} // namespace client_server_protocol

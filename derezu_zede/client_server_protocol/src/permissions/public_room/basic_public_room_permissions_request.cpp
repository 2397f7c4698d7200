/*
 * Generates the codec of a request without fields of its own.
 */
#include "basic_public_room_permissions_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(BasicPublicRoomPermissionsRequest)

} // namespace client_server_protocol

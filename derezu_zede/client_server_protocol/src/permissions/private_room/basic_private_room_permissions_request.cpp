/*
 * Generates the codec of a request without fields of its own.
 */
#include "basic_private_room_permissions_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(BasicPrivateRoomPermissionsRequest)

} // namespace client_server_protocol

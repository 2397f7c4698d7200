#include "set_basic_private_room_permissions_request.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

// The text names the set, not the request id.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetBasicPrivateRoomPermissionsRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetBasicPrivateRoomPermissionsResponse)

} // namespace client_server_protocol

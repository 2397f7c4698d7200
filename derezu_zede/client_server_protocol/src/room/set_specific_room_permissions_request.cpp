/*
 * Encodes and decodes the change of a room's own permissions and its answer; permission_set_wire.h
 * supplies the wire type the header only names.
 */
#include "set_specific_room_permissions_request.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetSpecificRoomPermissionsRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetSpecificRoomPermissionsResponse)

} // namespace client_server_protocol

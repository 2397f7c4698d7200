#include "set_basic_private_room_permissions_request.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

auto SetBasicPrivateRoomPermissionsRequest::wireFields()
{
    // The text names the set, not the request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_basicPrivateRoomPermissions.toString()", PermissionSetWire<RoomPermissions>>(
                             &SetBasicPrivateRoomPermissionsRequest::m_basicPrivateRoomPermissions));
}

TESMAR_MESSAGE_CODEC(SetBasicPrivateRoomPermissionsRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetBasicPrivateRoomPermissionsResponse)

} // namespace client_server_protocol

/*
 * Codes the request that replaces the public room set, with its one field listed by hand, and its
 * response, whose codec comes from the field macro.
 */
#include "set_basic_public_room_permissions_request.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

// The return type is deduced, so this definition must precede its callers.
auto SetBasicPublicRoomPermissionsRequest::wireFields()
{
    // The text names the set, not the request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_basicPublicRoomPermissions.toString()", PermissionSetWire<RoomPermissions>>(
                             &SetBasicPublicRoomPermissionsRequest::m_basicPublicRoomPermissions));
}

TESMAR_MESSAGE_CODEC(SetBasicPublicRoomPermissionsRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetBasicPublicRoomPermissionsResponse)

} // namespace client_server_protocol

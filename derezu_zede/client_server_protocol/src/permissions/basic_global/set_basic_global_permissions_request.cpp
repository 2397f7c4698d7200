/*
 * Codes the request that replaces the global set, with its one field listed by hand, and its
 * response, whose codec comes from the field macro.
 */
#include "set_basic_global_permissions_request.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

// The return type is deduced, so this definition must precede its callers.
auto SetBasicGlobalPermissionsRequest::wireFields()
{
    // The text names the set, not the request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_basicGlobalPermissions.toString()", PermissionSetWire<GlobalPermissions>>(
                             &SetBasicGlobalPermissionsRequest::m_basicGlobalPermissions));
}

TESMAR_MESSAGE_CODEC(SetBasicGlobalPermissionsRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetBasicGlobalPermissionsResponse)

} // namespace client_server_protocol

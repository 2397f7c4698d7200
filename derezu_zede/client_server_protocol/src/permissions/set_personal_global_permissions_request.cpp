#include "set_personal_global_permissions_request.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

auto SetPersonalGlobalPermissionsRequest::wireFields()
{
    // The text names the user and the set, not the request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_userId">(&SetPersonalGlobalPermissionsRequest::m_userId),
                         field<"m_personalGlobalPermissions.toString()", PermissionSetWire<GlobalPermissions>>(
                             &SetPersonalGlobalPermissionsRequest::m_personalGlobalPermissions));
}

TESMAR_MESSAGE_CODEC(SetPersonalGlobalPermissionsRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetPersonalGlobalPermissionsResponse)

} // namespace client_server_protocol

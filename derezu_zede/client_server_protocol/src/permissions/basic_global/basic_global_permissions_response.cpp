#include "basic_global_permissions_response.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

BasicGlobalPermissionsResponse::BasicGlobalPermissionsResponse()
    : Response(NetworkMessageType::BasicGlobalPermissionsResponse)
{
}

BasicGlobalPermissionsResponse::BasicGlobalPermissionsResponse(quint32 requestId,
                                                               const GlobalPermissions &basicGlobalPermissions)
    : Response(NetworkMessageType::BasicGlobalPermissionsResponse, requestId, ResponseError())
    , m_basicGlobalPermissions(basicGlobalPermissions)
{
}

auto BasicGlobalPermissionsResponse::wireFields()
{
    return messageFields(WithoutErrorSlot(),
                         field<"m_basicGlobalPermissions.toString()", PermissionSetWire<GlobalPermissions>>(
                             &BasicGlobalPermissionsResponse::m_basicGlobalPermissions));
}

TESMAR_MESSAGE_CODEC(BasicGlobalPermissionsResponse)

} // namespace client_server_protocol

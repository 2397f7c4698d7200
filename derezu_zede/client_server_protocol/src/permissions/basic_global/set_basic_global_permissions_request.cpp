#include "set_basic_global_permissions_request.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

SetBasicGlobalPermissionsRequest::SetBasicGlobalPermissionsRequest()
    : Request(NetworkMessageType::SetBasicGlobalPermissionsRequest)
{
}

SetBasicGlobalPermissionsRequest::SetBasicGlobalPermissionsRequest(quint32 requestId,
                                                                   const GlobalPermissions &basicGlobalPermissions)
    : Request(NetworkMessageType::SetBasicGlobalPermissionsRequest, requestId)
    , m_basicGlobalPermissions(basicGlobalPermissions)
{
}

auto SetBasicGlobalPermissionsRequest::wireFields()
{
    // The text names the set, not the request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_basicGlobalPermissions.toString()", PermissionSetWire<GlobalPermissions>>(
                             &SetBasicGlobalPermissionsRequest::m_basicGlobalPermissions));
}

TESMAR_MESSAGE_CODEC(SetBasicGlobalPermissionsRequest)

SetBasicGlobalPermissionsResponse::SetBasicGlobalPermissionsResponse()
    : Response(NetworkMessageType::SetBasicGlobalPermissionsResponse)
{
}

SetBasicGlobalPermissionsResponse::SetBasicGlobalPermissionsResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetBasicGlobalPermissionsResponse, requestId, error)
{
}

auto SetBasicGlobalPermissionsResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetBasicGlobalPermissionsResponse)

} // namespace client_server_protocol

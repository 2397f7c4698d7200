#include "set_personal_global_permissions_request.h"

#include "message_fields.h"
#include "permission_set_wire.h"

namespace client_server_protocol {

SetPersonalGlobalPermissionsRequest::SetPersonalGlobalPermissionsRequest()
    : Request(NetworkMessageType::SetPersonalGlobalPermissionsRequest)
{
}

SetPersonalGlobalPermissionsRequest::SetPersonalGlobalPermissionsRequest(
    quint32 requestId, qint64 userId, const GlobalPermissions &personalGlobalPermissions)
    : Request(NetworkMessageType::SetPersonalGlobalPermissionsRequest, requestId)
    , m_userId(userId)
    , m_personalGlobalPermissions(personalGlobalPermissions)
{
}

auto SetPersonalGlobalPermissionsRequest::wireFields()
{
    // The text names the user and the set, not the request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_userId">(&SetPersonalGlobalPermissionsRequest::m_userId),
                         field<"m_personalGlobalPermissions.toString()", PermissionSetWire<GlobalPermissions>>(
                             &SetPersonalGlobalPermissionsRequest::m_personalGlobalPermissions));
}

TESMAR_MESSAGE_CODEC(SetPersonalGlobalPermissionsRequest)

SetPersonalGlobalPermissionsResponse::SetPersonalGlobalPermissionsResponse()
    : Response(NetworkMessageType::SetPersonalGlobalPermissionsResponse)
{
}

SetPersonalGlobalPermissionsResponse::SetPersonalGlobalPermissionsResponse(quint32 requestId,
                                                                           const ResponseError &error)
    : Response(NetworkMessageType::SetPersonalGlobalPermissionsResponse, requestId, error)
{
}

auto SetPersonalGlobalPermissionsResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetPersonalGlobalPermissionsResponse)

} // namespace client_server_protocol

#include "set_user_admin_role_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetUserAdminRoleRequest::SetUserAdminRoleRequest()
    : Request(NetworkMessageType::SetUserAdminRoleRequest)
{
}

SetUserAdminRoleRequest::SetUserAdminRoleRequest(quint32 requestId, qint64 userId, bool isAdmin)
    : Request(NetworkMessageType::SetUserAdminRoleRequest, requestId)
    , m_userId(userId)
    , m_isAdmin(isAdmin)
{
}

auto SetUserAdminRoleRequest::wireFields()
{
    return messageFields(MessageForm{.requestIdLabel = nullptr}, field<"m_userId">(&SetUserAdminRoleRequest::m_userId),
                         field<"m_isAdmin">(&SetUserAdminRoleRequest::m_isAdmin));
}

TESMAR_MESSAGE_CODEC(SetUserAdminRoleRequest)

SetUserAdminRoleResponse::SetUserAdminRoleResponse()
    : Response(NetworkMessageType::SetUserAdminRoleResponse)
{
}

SetUserAdminRoleResponse::SetUserAdminRoleResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetUserAdminRoleResponse, requestId, error)
{
}

auto SetUserAdminRoleResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetUserAdminRoleResponse)

} // namespace client_server_protocol

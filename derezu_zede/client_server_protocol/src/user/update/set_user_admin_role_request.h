#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Grants (true) or withdraws (false) an account's administrator role.
class SetUserAdminRoleRequest : public Request
{
#define SetUserAdminRoleRequest_FIELDS(F)                                                                              \
    F(qint64, userId, {}, Value)                                                                                       \
    F(bool, isAdmin, {}, Value)
    TESMAR_REQUEST_FIELDS(SetUserAdminRoleRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserAdminRoleRequest)
TESMAR_ERROR_RESPONSE(SetUserAdminRoleRequest, SetUserAdminRoleResponse)

// Confirms an administrator role change; an error when it was refused.
class SetUserAdminRoleResponse : public Response
{
#define SetUserAdminRoleResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetUserAdminRoleResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserAdminRoleResponse)

} // namespace client_server_protocol

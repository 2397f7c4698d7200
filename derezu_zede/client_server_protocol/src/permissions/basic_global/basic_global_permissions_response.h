#pragma once

#include "global_permissions.h"
#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// The server-wide basic global permissions as stored. It carries no error: a logged-in user may always read them.
class BasicGlobalPermissionsResponse : public Response
{
#define BasicGlobalPermissionsResponse_FIELDS(F)                                                                       \
    F(GlobalPermissions, basicGlobalPermissions, {}, Text, Required, PermissionSetWire<GlobalPermissions>)
    TESMAR_RESPONSE_FIELDS_WITHOUT_ERROR(BasicGlobalPermissionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicGlobalPermissionsResponse)

} // namespace client_server_protocol

#pragma once

#include "global_permissions.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Replaces the server-wide basic global permissions with a complete new set.
class SetBasicGlobalPermissionsRequest : public Request
{
#define SetBasicGlobalPermissionsRequest_FIELDS(F)                                                                     \
    F(GlobalPermissions, basicGlobalPermissions, {}, Text, Required, PermissionSetWire<GlobalPermissions>)
    TESMAR_REQUEST_FIELDS(SetBasicGlobalPermissionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetBasicGlobalPermissionsRequest)
TESMAR_ERROR_RESPONSE(SetBasicGlobalPermissionsRequest, SetBasicGlobalPermissionsResponse)

// Confirms that the new set is stored, or tells why it is not.
class SetBasicGlobalPermissionsResponse : public Response
{
#define SetBasicGlobalPermissionsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetBasicGlobalPermissionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetBasicGlobalPermissionsResponse)

} // namespace client_server_protocol

#pragma once

#include "global_permissions.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Replaces one user's personal global permissions with a complete new set.
class SetPersonalGlobalPermissionsRequest : public Request
{
#define SetPersonalGlobalPermissionsRequest_FIELDS(F)                                                                  \
    F(qint64, userId, {}, Value)                                                                                       \
    F(GlobalPermissions, personalGlobalPermissions, {}, Text, Required, PermissionSetWire<GlobalPermissions>)
    TESMAR_REQUEST_FIELDS(SetPersonalGlobalPermissionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPersonalGlobalPermissionsRequest)
TESMAR_ERROR_RESPONSE(SetPersonalGlobalPermissionsRequest, SetPersonalGlobalPermissionsResponse)

// Confirms that the user's new set is stored, or tells why it is not.
class SetPersonalGlobalPermissionsResponse : public Response
{
#define SetPersonalGlobalPermissionsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetPersonalGlobalPermissionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetPersonalGlobalPermissionsResponse)

} // namespace client_server_protocol

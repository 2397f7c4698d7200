#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the server-wide basic global permissions.
class BasicGlobalPermissionsRequest : public Request
{
#define BasicGlobalPermissionsRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(BasicGlobalPermissionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(BasicGlobalPermissionsRequest)

} // namespace client_server_protocol

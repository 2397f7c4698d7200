#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the server's health figures; the web API builds it too, with request id 0.
class ServerHealthRequest : public Request
{
#define ServerHealthRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(ServerHealthRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(ServerHealthRequest)

} // namespace client_server_protocol

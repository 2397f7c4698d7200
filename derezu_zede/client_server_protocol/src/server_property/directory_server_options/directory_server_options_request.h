#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the server's directory server options; the answer never holds the administrator password.
class DirectoryServerOptionsRequest : public Request
{
#define DirectoryServerOptionsRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(DirectoryServerOptionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(DirectoryServerOptionsRequest)

} // namespace client_server_protocol

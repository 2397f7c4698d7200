#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks whether the web API and the browser client are served.
class WebClientOptionsRequest : public Request
{
#define WebClientOptionsRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(WebClientOptionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(WebClientOptionsRequest)

} // namespace client_server_protocol

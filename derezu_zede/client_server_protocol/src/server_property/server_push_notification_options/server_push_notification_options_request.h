#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the server's push notification options; the answer never holds the Android private key.
class ServerPushNotificationOptionsRequest : public Request
{
#define ServerPushNotificationOptionsRequest_FIELDS(F)
    TESMAR_REQUEST_FIELDS(ServerPushNotificationOptionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(ServerPushNotificationOptionsRequest)

} // namespace client_server_protocol

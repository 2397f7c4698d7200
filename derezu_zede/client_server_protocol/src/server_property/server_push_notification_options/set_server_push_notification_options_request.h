#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "server_push_notification_options.h"

namespace client_server_protocol {

// Replaces the server's push notification options. An empty Android private key in the sent record stands for
// the stored key, so a client that never saw the key can change the other options.
class SetServerPushNotificationOptionsRequest : public Request
{
#define SetServerPushNotificationOptionsRequest_FIELDS(F)                                                              \
    F(ServerPushNotificationOptions, serverPushNotificationOptions, {}, Value, Required,                               \
      StrictPackedWire<ServerPushNotificationOptions>)
    TESMAR_REQUEST_FIELDS(SetServerPushNotificationOptionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetServerPushNotificationOptionsRequest)

// Confirms that the push notification options were stored.
class SetServerPushNotificationOptionsResponse : public Response
{
#define SetServerPushNotificationOptionsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetServerPushNotificationOptionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetServerPushNotificationOptionsResponse)

} // namespace client_server_protocol

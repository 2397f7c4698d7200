#pragma once

#include "network_message_class.h"
#include "response.h"
#include "server_push_notification_options.h"

namespace client_server_protocol {

// The stored push notification options, sent with an empty Android private key.
class ServerPushNotificationOptionsResponse : public Response
{
#define ServerPushNotificationOptionsResponse_FIELDS(F)                                                                \
    F(ServerPushNotificationOptions, serverPushNotificationOptions, {}, Value, Required,                               \
      PackedWire<ServerPushNotificationOptions>)
    TESMAR_RESPONSE_FIELDS(ServerPushNotificationOptionsResponse)

public:
    // The failure form: the error, no record.
    ServerPushNotificationOptionsResponse(quint32 requestId, const ResponseError &error)
        : Response(NetworkMessageType::ServerPushNotificationOptionsResponse, requestId, error)
    {
    }
};

TESMAR_NETWORK_MESSAGE_CLASS(ServerPushNotificationOptionsResponse)

} // namespace client_server_protocol

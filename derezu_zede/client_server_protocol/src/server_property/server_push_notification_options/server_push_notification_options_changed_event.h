#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "server_push_notification_options.h"

namespace client_server_protocol {

// Tells the administrators' connections that the push notification options changed; sent with an empty Android
// private key.
class ServerPushNotificationOptionsChangedEvent : public NetworkMessage
{
#define ServerPushNotificationOptionsChangedEvent_FIELDS(F)                                                            \
    F(ServerPushNotificationOptions, serverPushNotificationOptions, {}, Value, Required,                               \
      PackedWire<ServerPushNotificationOptions>)
    TESMAR_EVENT_FIELDS(ServerPushNotificationOptionsChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(ServerPushNotificationOptionsChangedEvent)

} // namespace client_server_protocol

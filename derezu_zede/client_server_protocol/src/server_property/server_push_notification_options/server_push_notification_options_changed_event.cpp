#include "server_push_notification_options_changed_event.h"

#include "message_fields.h"

namespace client_server_protocol {

ServerPushNotificationOptionsChangedEvent::ServerPushNotificationOptionsChangedEvent()
    : NetworkMessage(NetworkMessageType::ServerPushNotificationOptionsChangedEvent, true)
{
}

ServerPushNotificationOptionsChangedEvent::ServerPushNotificationOptionsChangedEvent(
    const ServerPushNotificationOptions &serverPushNotificationOptions)
    : NetworkMessage(NetworkMessageType::ServerPushNotificationOptionsChangedEvent, false)
    , m_serverPushNotificationOptions(serverPushNotificationOptions)
{
}

auto ServerPushNotificationOptionsChangedEvent::wireFields()
{
    return messageFields(field<"m_serverPushNotificationOptions", PackedWire<ServerPushNotificationOptions>>(
        &ServerPushNotificationOptionsChangedEvent::m_serverPushNotificationOptions));
}

TESMAR_MESSAGE_CODEC(ServerPushNotificationOptionsChangedEvent)

} // namespace client_server_protocol

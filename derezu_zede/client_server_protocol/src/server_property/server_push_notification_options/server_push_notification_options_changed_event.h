#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "server_push_notification_options.h"

namespace client_server_protocol {

// Tells the administrators' connections that the push notification options changed; sent with an empty Android
// private key.
class ServerPushNotificationOptionsChangedEvent : public NetworkMessage
{
public:
    ServerPushNotificationOptionsChangedEvent(); // the null event, with the null record
    explicit ServerPushNotificationOptionsChangedEvent(
        const ServerPushNotificationOptions &serverPushNotificationOptions);

    const ServerPushNotificationOptions &serverPushNotificationOptions() const
    {
        return m_serverPushNotificationOptions;
    }

    static ServerPushNotificationOptionsChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    ServerPushNotificationOptions m_serverPushNotificationOptions;
};

TESMAR_NETWORK_MESSAGE_CLASS(ServerPushNotificationOptionsChangedEvent)

} // namespace client_server_protocol

#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Asks for the server's push notification options; the answer never holds the Android private key.
class ServerPushNotificationOptionsRequest : public Request
{
public:
    ServerPushNotificationOptionsRequest(); // the null request
    explicit ServerPushNotificationOptionsRequest(quint32 requestId);

    static ServerPushNotificationOptionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(ServerPushNotificationOptionsRequest)

} // namespace client_server_protocol

#pragma once

#include "network_message_class.h"
#include "response.h"
#include "server_push_notification_options.h"

namespace client_server_protocol {

// The stored push notification options, sent with an empty Android private key.
class ServerPushNotificationOptionsResponse : public Response
{
public:
    ServerPushNotificationOptionsResponse(); // the null response, with the null record
    ServerPushNotificationOptionsResponse(quint32 requestId, const ResponseError &error,
                                          const ServerPushNotificationOptions &serverPushNotificationOptions);

    const ServerPushNotificationOptions &serverPushNotificationOptions() const
    {
        return m_serverPushNotificationOptions;
    }

    static ServerPushNotificationOptionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    ServerPushNotificationOptions m_serverPushNotificationOptions;
};

TESMAR_NETWORK_MESSAGE_CLASS(ServerPushNotificationOptionsResponse)

} // namespace client_server_protocol

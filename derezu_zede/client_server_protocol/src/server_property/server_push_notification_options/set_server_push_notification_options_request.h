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
public:
    SetServerPushNotificationOptionsRequest(); // the null request, with the null record
    SetServerPushNotificationOptionsRequest(quint32 requestId,
                                            const ServerPushNotificationOptions &serverPushNotificationOptions);

    const ServerPushNotificationOptions &serverPushNotificationOptions() const
    {
        return m_serverPushNotificationOptions;
    }

    static SetServerPushNotificationOptionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    ServerPushNotificationOptions m_serverPushNotificationOptions;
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

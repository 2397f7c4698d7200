#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "user_push_notification_options.h"

namespace client_server_protocol {

// Hands the server whether this session wants push notifications and in which presence statuses of its user.
class SetUserPushNotificationOptionsRequest : public Request
{
public:
    SetUserPushNotificationOptionsRequest(); // the null request: the default options
    SetUserPushNotificationOptionsRequest(quint32 requestId,
                                          const UserPushNotificationOptions &userPushNotificationOptions);

    // Options bytes that cannot be read arrive as the default options.
    const UserPushNotificationOptions &userPushNotificationOptions() const { return m_userPushNotificationOptions; }

    static SetUserPushNotificationOptionsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    UserPushNotificationOptions m_userPushNotificationOptions;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserPushNotificationOptionsRequest)

// Confirms the options; always without error, also when the session was not found.
class SetUserPushNotificationOptionsResponse : public Response
{
public:
    SetUserPushNotificationOptionsResponse(); // the null response
    SetUserPushNotificationOptionsResponse(quint32 requestId, const ResponseError &error);

    static SetUserPushNotificationOptionsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserPushNotificationOptionsResponse)

} // namespace client_server_protocol

#pragma once

// The server's run-time settings for administrators: directory server, push notifications, SMTP, self-registration
// and web client, each read and stored whole, and a test push notification. Secrets stay on the server: the
// directory service-account password, the custom Android private key and the SMTP password are answered empty,
// and a setter keeps the stored secret unless a new one is given. The server core announces what changed.

#include "request_handler.h"

#include "directory_server_options_request.h"
#include "server_push_notification_options_request.h"
#include "set_directory_server_options_request.h"
#include "set_server_push_notification_options_request.h"
#include "set_smtp_server_options_request.h"
#include "set_user_self_registration_options_request.h"
#include "set_web_client_options_request.h"
#include "smtp_server_options_request.h"
#include "test_push_notification_request.h"
#include "user_self_registration_options_request.h"
#include "web_client_options_request.h"

namespace network_message_processor_impl {

// Handlers of one shape: a copy of the request and a synchronous answer. They add no signals or slots of their own.
#define TESMAR_SERVER_SETTINGS_HANDLER(Name)                                                                           \
    class Name##Handler : public RequestHandler                                                                        \
    {                                                                                                                  \
    public:                                                                                                            \
        using RequestType = client_server_protocol::Name;                                                              \
        explicit Name##Handler(const RequestType &request)                                                             \
            : m_request(request)                                                                                       \
        {                                                                                                              \
        }                                                                                                              \
                                                                                                                       \
    protected:                                                                                                         \
        client_server_protocol::Response *handle() override;                                                           \
                                                                                                                       \
    private:                                                                                                           \
        RequestType m_request;                                                                                         \
    };

TESMAR_SERVER_SETTINGS_HANDLER(DirectoryServerOptionsRequest)
// The stored service-account password stays unless the request says it changes.
TESMAR_SERVER_SETTINGS_HANDLER(SetDirectoryServerOptionsRequest)
TESMAR_SERVER_SETTINGS_HANDLER(ServerPushNotificationOptionsRequest)
// An empty custom Android private key keeps the stored one.
TESMAR_SERVER_SETTINGS_HANDLER(SetServerPushNotificationOptionsRequest)
TESMAR_SERVER_SETTINGS_HANDLER(SmtpServerOptionsRequest)
// An empty password keeps the stored one.
TESMAR_SERVER_SETTINGS_HANDLER(SetSmtpServerOptionsRequest)
TESMAR_SERVER_SETTINGS_HANDLER(UserSelfRegistrationOptionsRequest)
TESMAR_SERVER_SETTINGS_HANDLER(SetUserSelfRegistrationOptionsRequest)
TESMAR_SERVER_SETTINGS_HANDLER(WebClientOptionsRequest)
TESMAR_SERVER_SETTINGS_HANDLER(SetWebClientOptionsRequest)
// A test push to each of the requester's sessions, or to every session of the server; any other target is
// refused. Whether a push can go out is the push sender's decision, and nothing is reported back.
TESMAR_SERVER_SETTINGS_HANDLER(TestPushNotificationRequest)

#undef TESMAR_SERVER_SETTINGS_HANDLER

} // namespace network_message_processor_impl

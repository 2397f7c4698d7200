#pragma once

// The server's run-time settings for administrators: directory server, push notifications, SMTP, self-registration
// and web client, each read and stored whole, and a test push notification. Secrets stay on the server: the
// directory service-account password, the custom Android private key and the SMTP password are answered empty,
// and a setter keeps the stored secret unless a new one is given. The server core announces what changed.

#include "synchronous_request_handler.h"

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

TESMAR_SYNCHRONOUS_REQUEST_HANDLER(DirectoryServerOptionsRequest)
// The stored service-account password stays unless the request says it changes.
TESMAR_SYNCHRONOUS_REQUEST_HANDLER(SetDirectoryServerOptionsRequest)
TESMAR_SYNCHRONOUS_REQUEST_HANDLER(ServerPushNotificationOptionsRequest)
// An empty custom Android private key keeps the stored one.
TESMAR_SYNCHRONOUS_REQUEST_HANDLER(SetServerPushNotificationOptionsRequest)
TESMAR_SYNCHRONOUS_REQUEST_HANDLER(SmtpServerOptionsRequest)
// An empty password keeps the stored one.
TESMAR_SYNCHRONOUS_REQUEST_HANDLER(SetSmtpServerOptionsRequest)
TESMAR_SYNCHRONOUS_REQUEST_HANDLER(UserSelfRegistrationOptionsRequest)
TESMAR_SYNCHRONOUS_REQUEST_HANDLER(SetUserSelfRegistrationOptionsRequest)
TESMAR_SYNCHRONOUS_REQUEST_HANDLER(WebClientOptionsRequest)
TESMAR_SYNCHRONOUS_REQUEST_HANDLER(SetWebClientOptionsRequest)
// A test push to each of the requester's sessions, or to every session of the server; any other target is
// refused. Whether a push can go out is the push sender's decision, and nothing is reported back.
TESMAR_SYNCHRONOUS_REQUEST_HANDLER(TestPushNotificationRequest)

} // namespace network_message_processor_impl

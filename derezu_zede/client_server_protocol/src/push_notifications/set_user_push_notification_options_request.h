#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "user_push_notification_options.h"

namespace client_server_protocol {

// Hands the server whether this session wants push notifications and in which presence statuses of its user.
class SetUserPushNotificationOptionsRequest : public Request
{
#define SetUserPushNotificationOptionsRequest_FIELDS(F)                                                                \
    /* Options bytes that cannot be read arrive as the default options. */                                             \
    F(UserPushNotificationOptions, userPushNotificationOptions, {}, Text, Required,                                    \
      PackedWire<UserPushNotificationOptions>)
    TESMAR_REQUEST_FIELDS(SetUserPushNotificationOptionsRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserPushNotificationOptionsRequest)

// Confirms the options; always without error, also when the session was not found.
class SetUserPushNotificationOptionsResponse : public Response
{
#define SetUserPushNotificationOptionsResponse_FIELDS(F)
    TESMAR_RESPONSE_FIELDS(SetUserPushNotificationOptionsResponse)
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserPushNotificationOptionsResponse)

} // namespace client_server_protocol

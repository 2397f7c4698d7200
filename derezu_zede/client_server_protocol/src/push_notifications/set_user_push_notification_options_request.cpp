#include "set_user_push_notification_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto SetUserPushNotificationOptionsRequest::wireFields()
{
    // The options record never fails to decode: unreadable bytes give the defaults. The text has no null flag,
    // so even the null request shows its id and options.
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_userPushNotificationOptions.toString()", PackedWire<UserPushNotificationOptions>>(
                             &SetUserPushNotificationOptionsRequest::m_userPushNotificationOptions));
}

TESMAR_MESSAGE_CODEC(SetUserPushNotificationOptionsRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserPushNotificationOptionsResponse)

} // namespace client_server_protocol

#include "set_user_push_notification_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The options record never fails to decode: unreadable bytes give the defaults. The text has no null flag,
// so even the null request shows its id and options.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserPushNotificationOptionsRequest, MessageForm{.nullLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetUserPushNotificationOptionsResponse)

} // namespace client_server_protocol

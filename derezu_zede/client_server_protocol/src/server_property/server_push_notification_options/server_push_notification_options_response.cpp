#include "server_push_notification_options_response.h"

#include "message_fields.h"

namespace client_server_protocol {

// The record prints by its own text, which shows the keys of the Android options by their length only.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(ServerPushNotificationOptionsResponse)

} // namespace client_server_protocol

/*
 * Generates the codec of ServerPushNotificationOptionsRequest, which has no fields of its own.
 */
#include "server_push_notification_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(ServerPushNotificationOptionsRequest)

} // namespace client_server_protocol

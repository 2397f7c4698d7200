/*
 * Generates the codec of the event that carries the changed push notification options.
 */
#include "server_push_notification_options_changed_event.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(ServerPushNotificationOptionsChangedEvent)

} // namespace client_server_protocol

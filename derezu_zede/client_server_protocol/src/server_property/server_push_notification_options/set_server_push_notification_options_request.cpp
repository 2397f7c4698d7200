#include "set_server_push_notification_options_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// No null flag in the text. A record that does not decode refuses the request: its handler would store the
// null record.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetServerPushNotificationOptionsRequest, MessageForm{.nullLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetServerPushNotificationOptionsResponse)

} // namespace client_server_protocol

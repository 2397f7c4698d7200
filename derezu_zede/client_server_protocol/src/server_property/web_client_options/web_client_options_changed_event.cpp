/*
 * Defines the event's codec; its text has no null label.
 */
#include "web_client_options_changed_event.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(WebClientOptionsChangedEvent, MessageForm{.nullLabel = nullptr})

} // namespace client_server_protocol

/*
 * Defines the codec of an event that carries one id.
 */
#include "text_message_deleted_event.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TextMessageDeletedEvent)

} // namespace client_server_protocol

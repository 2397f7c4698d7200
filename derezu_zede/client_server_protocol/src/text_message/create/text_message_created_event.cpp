#include "text_message_created_event.h"

#include "message_fields.h"
#include "text_message_wire.h"

namespace client_server_protocol {

// Empty bytes are the null message; bytes the serializer refuses fail the event. Every sender writes a second,
// always empty element that no receiver reads. The text shows the chat text by its length only.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(TextMessageCreatedEvent)

} // namespace client_server_protocol

/*
 * Generates the codec for the event carrying a new attachment record.
 */
#include "attachment_created_event.h"

#include "message_fields.h"
#include "sync_message_wires.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AttachmentCreatedEvent)

} // namespace client_server_protocol

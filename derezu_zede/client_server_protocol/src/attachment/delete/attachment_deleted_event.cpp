/*
 * Generates the codec for the event naming a deleted attachment by id.
 */
#include "attachment_deleted_event.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AttachmentDeletedEvent)

} // namespace client_server_protocol

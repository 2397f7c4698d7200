/*
 * Generates the response's codec from the header's field list, without an error slot.
 */
#include "attachment_id_to_last_modified_response.h"

#include "message_fields.h"
#include "sync_message_wires.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AttachmentIdToLastModifiedResponse, WithoutErrorSlot())

} // namespace client_server_protocol

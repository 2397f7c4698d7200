/*
 * Generates the codec for the map of room checksums, without an error slot.
 */
#include "attachment_summary_checksums_response.h"

#include "message_fields.h"
#include "sync_message_wires.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AttachmentSummaryChecksumsResponse, WithoutErrorSlot())

} // namespace client_server_protocol

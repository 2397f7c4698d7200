/*
 * Generates the codec for the progress of a checksum calculation, in bytes.
 */
#include "attachment_checksum_calculation_progress_broadcast.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AttachmentChecksumCalculationProgressBroadcast)

} // namespace client_server_protocol

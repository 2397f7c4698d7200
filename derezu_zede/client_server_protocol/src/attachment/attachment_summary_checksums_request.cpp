/*
 * Generates the request's codec from the header's field list.
 */
#include "attachment_summary_checksums_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AttachmentSummaryChecksumsRequest)

} // namespace client_server_protocol

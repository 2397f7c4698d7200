/*
 * Builds the attachment file info answer's codec, leaving its error off the wire.
 */
#include "attachment_file_info_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AttachmentFileInfoResponse, WithoutErrorSlot())

} // namespace client_server_protocol

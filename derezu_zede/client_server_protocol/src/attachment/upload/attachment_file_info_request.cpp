/*
 * Defines how the attachment file info request is encoded and decoded from its field list.
 */
#include "attachment_file_info_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AttachmentFileInfoRequest)

} // namespace client_server_protocol

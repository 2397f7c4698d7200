#include "rename_attachment_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The text names the attachment, not the request id.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(RenameAttachmentRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(RenameAttachmentResponse)

} // namespace client_server_protocol

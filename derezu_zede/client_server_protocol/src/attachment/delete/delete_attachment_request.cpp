#include "delete_attachment_request.h"

#include "message_fields.h"

namespace client_server_protocol {

// The text names the attachment, not the request id.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(DeleteAttachmentRequest, MessageForm{.requestIdLabel = nullptr})

TESMAR_MESSAGE_CODEC_FROM_FIELDS(DeleteAttachmentResponse)

} // namespace client_server_protocol

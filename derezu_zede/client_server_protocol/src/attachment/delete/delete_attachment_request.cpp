#include "delete_attachment_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto DeleteAttachmentRequest::wireFields()
{
    // The text names the attachment, not the request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_attachmentId">(&DeleteAttachmentRequest::m_attachmentId));
}

TESMAR_MESSAGE_CODEC(DeleteAttachmentRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(DeleteAttachmentResponse)

} // namespace client_server_protocol

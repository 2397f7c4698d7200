#include "rename_attachment_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto RenameAttachmentRequest::wireFields()
{
    // The text names the attachment, not the request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_attachmentId">(&RenameAttachmentRequest::m_attachmentId),
                         field<"m_attachmentFileName">(&RenameAttachmentRequest::m_attachmentFileName));
}

TESMAR_MESSAGE_CODEC(RenameAttachmentRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(RenameAttachmentResponse)

} // namespace client_server_protocol

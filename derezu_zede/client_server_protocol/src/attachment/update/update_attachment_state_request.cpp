#include "update_attachment_state_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto UpdateAttachmentStateRequest::wireFields()
{
    // A state number outside AttachmentState refuses the request: it must not turn into Initial.
    return messageFields(field<"m_attachmentId">(&UpdateAttachmentStateRequest::m_attachmentId),
                         field<"m_attachmentState.name()">(&UpdateAttachmentStateRequest::m_attachmentState));
}

TESMAR_MESSAGE_CODEC(UpdateAttachmentStateRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(UpdateAttachmentStateResponse)

} // namespace client_server_protocol

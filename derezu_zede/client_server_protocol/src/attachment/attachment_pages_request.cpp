#include "attachment_pages_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto AttachmentPagesRequest::wireFields()
{
    // Older peers send no page size; surplus elements after it are ignored.
    return messageFields(field<"m_roomId">(&AttachmentPagesRequest::m_roomId),
                         whenAllPresent(field<"m_attachmentsPerPage">(&AttachmentPagesRequest::m_attachmentsPerPage)
                                            .orElse(DefaultAttachmentsPerPage)));
}

TESMAR_MESSAGE_CODEC(AttachmentPagesRequest)

} // namespace client_server_protocol

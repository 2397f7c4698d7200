#include "attachment_pages_request.h"

#include "message_fields.h"

namespace client_server_protocol {

AttachmentPagesRequest::AttachmentPagesRequest()
    : Request(NetworkMessageType::AttachmentPagesRequest)
{
}

AttachmentPagesRequest::AttachmentPagesRequest(quint32 requestId, qint64 roomId, qint32 attachmentsPerPage)
    : Request(NetworkMessageType::AttachmentPagesRequest, requestId)
    , m_roomId(roomId)
    , m_attachmentsPerPage(attachmentsPerPage)
{
}

auto AttachmentPagesRequest::wireFields()
{
    // Older peers send no page size; surplus elements after it are ignored.
    return messageFields(field<"m_roomId">(&AttachmentPagesRequest::m_roomId),
                         whenAllPresent(field<"m_attachmentsPerPage">(&AttachmentPagesRequest::m_attachmentsPerPage)
                                            .orElse(DefaultAttachmentsPerPage)));
}

TESMAR_MESSAGE_CODEC(AttachmentPagesRequest)

} // namespace client_server_protocol

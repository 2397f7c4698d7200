#include "attachment_thumbnail_request.h"

#include "message_fields.h"

namespace client_server_protocol {

AttachmentThumbnailRequest::AttachmentThumbnailRequest()
    : Request(NetworkMessageType::AttachmentThumbnailRequest)
{
}

AttachmentThumbnailRequest::AttachmentThumbnailRequest(quint32 requestId, qint64 attachmentId)
    : Request(NetworkMessageType::AttachmentThumbnailRequest, requestId)
    , m_attachmentId(attachmentId)
{
}

auto AttachmentThumbnailRequest::wireFields()
{
    return messageFields(field<"m_attachmentId">(&AttachmentThumbnailRequest::m_attachmentId));
}

TESMAR_MESSAGE_CODEC(AttachmentThumbnailRequest)

} // namespace client_server_protocol

#include "attachment_thumbnail_response.h"

#include "message_fields.h"

namespace client_server_protocol {

AttachmentThumbnailResponse::AttachmentThumbnailResponse()
    : Response(NetworkMessageType::AttachmentThumbnailResponse)
{
}

AttachmentThumbnailResponse::AttachmentThumbnailResponse(quint32 requestId, const ResponseError &error,
                                                         qint64 attachmentId, const QByteArray &thumbnailImageData)
    : Response(NetworkMessageType::AttachmentThumbnailResponse, requestId, error)
    , m_attachmentId(attachmentId)
    , m_thumbnailImageData(thumbnailImageData)
{
}

auto AttachmentThumbnailResponse::wireFields()
{
    using R = AttachmentThumbnailResponse;
    return messageFields(field<"m_attachmentId">(&R::m_attachmentId),
                         field<"m_thumbnailImageData.length()">(&R::m_thumbnailImageData));
}

TESMAR_MESSAGE_CODEC(AttachmentThumbnailResponse)

} // namespace client_server_protocol

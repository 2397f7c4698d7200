#include "set_attachment_thumbnail_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetAttachmentThumbnailRequest::SetAttachmentThumbnailRequest()
    : Request(NetworkMessageType::SetAttachmentThumbnailRequest)
{
}

SetAttachmentThumbnailRequest::SetAttachmentThumbnailRequest(quint32 requestId, qint64 attachmentId,
                                                             const QByteArray &thumbnailImageData)
    : Request(NetworkMessageType::SetAttachmentThumbnailRequest, requestId)
    , m_attachmentId(attachmentId)
    , m_thumbnailImageData(thumbnailImageData)
{
}

auto SetAttachmentThumbnailRequest::wireFields()
{
    using R = SetAttachmentThumbnailRequest;
    return messageFields(MessageForm{.nullLabel = "isNull()"}, field<"m_attachmentId">(&R::m_attachmentId),
                         field<"m_thumbnailImageData.length()">(&R::m_thumbnailImageData));
}

TESMAR_MESSAGE_CODEC(SetAttachmentThumbnailRequest)

SetAttachmentThumbnailResponse::SetAttachmentThumbnailResponse()
    : Response(NetworkMessageType::SetAttachmentThumbnailResponse)
{
}

SetAttachmentThumbnailResponse::SetAttachmentThumbnailResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetAttachmentThumbnailResponse, requestId, error)
{
}

auto SetAttachmentThumbnailResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetAttachmentThumbnailResponse)

} // namespace client_server_protocol

/*
 * Generates the thumbnail answer's codec and builds its failure copies.
 */
#include "attachment_thumbnail_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AttachmentThumbnailResponse)

QSharedPointer<Response> AttachmentThumbnailResponse::withError(const ResponseError &error) const
{
    // Request id and attachment are kept; the image is dropped.
    return QSharedPointer<Response>(new AttachmentThumbnailResponse(requestId(), error, m_attachmentId, QByteArray()));
}

} // namespace client_server_protocol

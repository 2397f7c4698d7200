/*
 * Generates the chunk answer's codec and builds its failure copies.
 */
#include "attachment_chunk_response.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(AttachmentChunkResponse)

QSharedPointer<Response> AttachmentChunkResponse::withError(const ResponseError &error) const
{
    // Request id, attachment and offset are kept; the bytes are dropped.
    return QSharedPointer<Response>(
        new AttachmentChunkResponse(requestId(), error, m_attachmentId, m_offset, QByteArray()));
}

} // namespace client_server_protocol

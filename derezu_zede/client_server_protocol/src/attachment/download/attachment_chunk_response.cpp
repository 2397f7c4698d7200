#include "attachment_chunk_response.h"

#include "message_fields.h"

namespace client_server_protocol {

AttachmentChunkResponse::AttachmentChunkResponse()
    : Response(NetworkMessageType::AttachmentChunkResponse)
{
}

AttachmentChunkResponse::AttachmentChunkResponse(quint32 requestId, const ResponseError &error, qint64 attachmentId,
                                                 qint64 offset, const QByteArray &data)
    : Response(NetworkMessageType::AttachmentChunkResponse, requestId, error)
    , m_attachmentId(attachmentId)
    , m_offset(offset)
    , m_data(data)
{
}

auto AttachmentChunkResponse::wireFields()
{
    using R = AttachmentChunkResponse;
    return messageFields(field<"m_attachmentId">(&R::m_attachmentId), field<"m_offset">(&R::m_offset),
                         field<"m_data.size()">(&R::m_data));
}

TESMAR_MESSAGE_CODEC(AttachmentChunkResponse)

} // namespace client_server_protocol

#include "append_attachment_chunk_request.h"

#include "message_fields.h"

namespace client_server_protocol {

AppendAttachmentChunkRequest::AppendAttachmentChunkRequest()
    : Request(NetworkMessageType::AppendAttachmentChunkRequest)
{
}

AppendAttachmentChunkRequest::AppendAttachmentChunkRequest(quint32 requestId, qint64 attachmentId, qint64 chunkOffset,
                                                           const QByteArray &chunkData)
    : Request(NetworkMessageType::AppendAttachmentChunkRequest, requestId)
    , m_attachmentId(attachmentId)
    , m_chunkOffset(chunkOffset)
    , m_chunkData(chunkData)
{
}

auto AppendAttachmentChunkRequest::wireFields()
{
    using R = AppendAttachmentChunkRequest;
    // A chunk is read out of the received list with its one copy; the constructor then shares it.
    return messageFields(field<"m_attachmentId">(&R::m_attachmentId), field<"m_chunkOffset">(&R::m_chunkOffset),
                         field<"m_chunkData.size()">(&R::m_chunkData));
}

TESMAR_MESSAGE_CODEC(AppendAttachmentChunkRequest)

} // namespace client_server_protocol

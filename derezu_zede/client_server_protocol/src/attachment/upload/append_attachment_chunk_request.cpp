#include "append_attachment_chunk_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto AppendAttachmentChunkRequest::wireFields()
{
    using R = AppendAttachmentChunkRequest;
    // A chunk is read out of the received list with its one copy; the constructor then shares it.
    return messageFields(field<"m_attachmentId">(&R::m_attachmentId), field<"m_chunkOffset">(&R::m_chunkOffset),
                         field<"m_chunkData.size()">(&R::m_chunkData));
}

TESMAR_MESSAGE_CODEC(AppendAttachmentChunkRequest)

} // namespace client_server_protocol

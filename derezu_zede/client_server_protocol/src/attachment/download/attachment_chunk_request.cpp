#include "attachment_chunk_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto AttachmentChunkRequest::wireFields()
{
    using R = AttachmentChunkRequest;
    // Older clients leave out the length; one that is there must be an Int32. It is always written.
    return messageFields(field<"m_attachmentId">(&R::m_attachmentId), field<"m_dataChunkOffset">(&R::m_dataChunkOffset),
                         whenPresent(field<"m_dataChunkLength">(&R::m_dataChunkLength).orElse(DefaultDataChunkLength)));
}

TESMAR_MESSAGE_CODEC(AttachmentChunkRequest)

} // namespace client_server_protocol

#include "attachment_file_info_request.h"

#include "message_fields.h"

namespace client_server_protocol {

AttachmentFileInfoRequest::AttachmentFileInfoRequest()
    : Request(NetworkMessageType::AttachmentFileInfoRequest)
{
}

AttachmentFileInfoRequest::AttachmentFileInfoRequest(quint32 requestId, qint64 attachmentId)
    : Request(NetworkMessageType::AttachmentFileInfoRequest, requestId)
    , m_attachmentId(attachmentId)
{
}

auto AttachmentFileInfoRequest::wireFields()
{
    return messageFields(field<"m_attachmentId">(&AttachmentFileInfoRequest::m_attachmentId));
}

TESMAR_MESSAGE_CODEC(AttachmentFileInfoRequest)

} // namespace client_server_protocol

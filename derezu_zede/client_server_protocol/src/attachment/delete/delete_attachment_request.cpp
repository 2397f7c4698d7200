#include "delete_attachment_request.h"

#include "message_fields.h"

namespace client_server_protocol {

DeleteAttachmentRequest::DeleteAttachmentRequest()
    : Request(NetworkMessageType::DeleteAttachmentRequest)
{
}

DeleteAttachmentRequest::DeleteAttachmentRequest(quint32 requestId, qint64 attachmentId)
    : Request(NetworkMessageType::DeleteAttachmentRequest, requestId)
    , m_attachmentId(attachmentId)
{
}

auto DeleteAttachmentRequest::wireFields()
{
    // The text names the attachment, not the request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_attachmentId">(&DeleteAttachmentRequest::m_attachmentId));
}

TESMAR_MESSAGE_CODEC(DeleteAttachmentRequest)

DeleteAttachmentResponse::DeleteAttachmentResponse()
    : Response(NetworkMessageType::DeleteAttachmentResponse)
{
}

DeleteAttachmentResponse::DeleteAttachmentResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::DeleteAttachmentResponse, requestId, error)
{
}

auto DeleteAttachmentResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(DeleteAttachmentResponse)

} // namespace client_server_protocol

#include "rename_attachment_request.h"

#include "message_fields.h"

namespace client_server_protocol {

RenameAttachmentRequest::RenameAttachmentRequest()
    : Request(NetworkMessageType::RenameAttachmentRequest)
{
}

RenameAttachmentRequest::RenameAttachmentRequest(quint32 requestId, qint64 attachmentId,
                                                 const QString &attachmentFileName)
    : Request(NetworkMessageType::RenameAttachmentRequest, requestId)
    , m_attachmentId(attachmentId)
    , m_attachmentFileName(attachmentFileName)
{
}

auto RenameAttachmentRequest::wireFields()
{
    // The text names the attachment, not the request id.
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_attachmentId">(&RenameAttachmentRequest::m_attachmentId),
                         field<"m_attachmentFileName">(&RenameAttachmentRequest::m_attachmentFileName));
}

TESMAR_MESSAGE_CODEC(RenameAttachmentRequest)

RenameAttachmentResponse::RenameAttachmentResponse()
    : Response(NetworkMessageType::RenameAttachmentResponse)
{
}

RenameAttachmentResponse::RenameAttachmentResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::RenameAttachmentResponse, requestId, error)
{
}

auto RenameAttachmentResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(RenameAttachmentResponse)

} // namespace client_server_protocol

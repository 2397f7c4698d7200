#include "set_attachment_file_checksum_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetAttachmentFileChecksumRequest::SetAttachmentFileChecksumRequest()
    : Request(NetworkMessageType::SetAttachmentFileChecksumRequest)
{
}

SetAttachmentFileChecksumRequest::SetAttachmentFileChecksumRequest(quint32 requestId, qint64 attachmentId,
                                                                   const QByteArray &attachmentFileChecksum)
    : Request(NetworkMessageType::SetAttachmentFileChecksumRequest, requestId)
    , m_attachmentId(attachmentId)
    , m_attachmentFileChecksum(attachmentFileChecksum)
{
}

auto SetAttachmentFileChecksumRequest::wireFields()
{
    return messageFields(
        MessageForm{.nullLabel = "isNull()"},
        field<"m_attachmentId">(&SetAttachmentFileChecksumRequest::m_attachmentId),
        field<"m_attachmentFileChecksum">(&SetAttachmentFileChecksumRequest::m_attachmentFileChecksum));
}

TESMAR_MESSAGE_CODEC(SetAttachmentFileChecksumRequest)

SetAttachmentFileChecksumResponse::SetAttachmentFileChecksumResponse()
    : Response(NetworkMessageType::SetAttachmentFileChecksumResponse)
{
}

SetAttachmentFileChecksumResponse::SetAttachmentFileChecksumResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetAttachmentFileChecksumResponse, requestId, error)
{
}

auto SetAttachmentFileChecksumResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetAttachmentFileChecksumResponse)

} // namespace client_server_protocol

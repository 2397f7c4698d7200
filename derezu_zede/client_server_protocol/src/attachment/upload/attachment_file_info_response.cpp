#include "attachment_file_info_response.h"

#include "message_fields.h"

namespace client_server_protocol {

AttachmentFileInfoResponse::AttachmentFileInfoResponse()
    : Response(NetworkMessageType::AttachmentFileInfoResponse)
{
}

AttachmentFileInfoResponse::AttachmentFileInfoResponse(quint32 requestId, qint64 attachmentId, bool isFileExistOnServer,
                                                       qint64 uploadedPartSize)
    : Response(NetworkMessageType::AttachmentFileInfoResponse, requestId, ResponseError())
    , m_attachmentId(attachmentId)
    , m_isFileExistOnServer(isFileExistOnServer)
    , m_uploadedPartSize(uploadedPartSize)
{
}

auto AttachmentFileInfoResponse::wireFields()
{
    using R = AttachmentFileInfoResponse;
    return messageFields(WithoutErrorSlot(), field<"m_attachmentId">(&R::m_attachmentId),
                         field<"m_isFileExistOnServer">(&R::m_isFileExistOnServer),
                         field<"m_uploadedPartSize">(&R::m_uploadedPartSize));
}

TESMAR_MESSAGE_CODEC(AttachmentFileInfoResponse)

} // namespace client_server_protocol

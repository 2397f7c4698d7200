#include "attachment_summary_checksums_request.h"

#include "message_fields.h"

namespace client_server_protocol {

AttachmentSummaryChecksumsRequest::AttachmentSummaryChecksumsRequest()
    : Request(NetworkMessageType::AttachmentSummaryChecksumsRequest)
{
}

AttachmentSummaryChecksumsRequest::AttachmentSummaryChecksumsRequest(quint32 requestId, qint32 attachmentsPerPage)
    : Request(NetworkMessageType::AttachmentSummaryChecksumsRequest, requestId)
    , m_attachmentsPerPage(attachmentsPerPage)
{
}

auto AttachmentSummaryChecksumsRequest::wireFields()
{
    // Older peers send no page size; surplus elements after it are ignored.
    return messageFields(
        whenAllPresent(field<"m_attachmentsPerPage">(&AttachmentSummaryChecksumsRequest::m_attachmentsPerPage)
                           .orElse(DefaultAttachmentsPerPage)));
}

TESMAR_MESSAGE_CODEC(AttachmentSummaryChecksumsRequest)

} // namespace client_server_protocol

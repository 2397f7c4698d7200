#include "attachment_summary_checksums_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto AttachmentSummaryChecksumsRequest::wireFields()
{
    // Older peers send no page size; surplus elements after it are ignored.
    return messageFields(
        whenAllPresent(field<"m_attachmentsPerPage">(&AttachmentSummaryChecksumsRequest::m_attachmentsPerPage)
                           .orElse(DefaultAttachmentsPerPage)));
}

TESMAR_MESSAGE_CODEC(AttachmentSummaryChecksumsRequest)

} // namespace client_server_protocol

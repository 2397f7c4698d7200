/*
 * Constructs the answer holding the attachment records that were found and describes its wire
 * form, which has no error slot.
 */
#include "attachments_response.h"

#include "message_fields.h"
#include "sync_message_wires.h"

namespace client_server_protocol {

AttachmentsResponse::AttachmentsResponse()
    : Response(NetworkMessageType::AttachmentsResponse)
{
}

// The base gets a default ResponseError, as this answer reports no failure.
AttachmentsResponse::AttachmentsResponse(quint32 requestId, const AttachmentSet &attachments)
    : Response(NetworkMessageType::AttachmentsResponse, requestId, ResponseError())
    , m_attachments(attachments)
{
}

auto AttachmentsResponse::wireFields()
{
    // The label is for the debug text, which shows only the count.
    return messageFields(
        WithoutErrorSlot(),
        field<"m_attachments.size()", sync_wires::AttachmentSetWire>(&AttachmentsResponse::m_attachments));
}

TESMAR_MESSAGE_CODEC(AttachmentsResponse)

} // namespace client_server_protocol

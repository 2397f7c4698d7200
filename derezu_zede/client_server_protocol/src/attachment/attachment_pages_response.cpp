/*
 * Defines how the response is built and which members travel in it: the room id, then the list of
 * pages.
 */
#include "attachment_pages_response.h"

#include "message_fields.h"
#include "sync_message_wires.h"

namespace client_server_protocol {

AttachmentPagesResponse::AttachmentPagesResponse()
    : Response(NetworkMessageType::AttachmentPagesResponse)
{
}

// The base class gets a default ResponseError, as this response has none to report.
AttachmentPagesResponse::AttachmentPagesResponse(quint32 requestId, qint64 roomId,
                                                 const EntityPageList &attachmentPages)
    : Response(NetworkMessageType::AttachmentPagesResponse, requestId, ResponseError())
    , m_roomId(roomId)
    , m_attachmentPages(attachmentPages)
{
}

auto AttachmentPagesResponse::wireFields()
{
    // WithoutErrorSlot keeps the error out of the layout; both peers must agree on that.
    return messageFields(
        WithoutErrorSlot(), field<"m_roomId">(&AttachmentPagesResponse::m_roomId),
        field<"m_attachmentPages", sync_wires::EntityPageListWire>(&AttachmentPagesResponse::m_attachmentPages));
}

TESMAR_MESSAGE_CODEC(AttachmentPagesResponse)

} // namespace client_server_protocol

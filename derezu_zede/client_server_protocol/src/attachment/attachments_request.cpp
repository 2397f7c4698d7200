/*
 * Constructs the request for a set of attachment ids and describes how that set travels.
 */
#include "attachments_request.h"

#include "message_fields.h"
#include "sync_message_wires.h"

namespace client_server_protocol {

AttachmentsRequest::AttachmentsRequest()
    : Request(NetworkMessageType::AttachmentsRequest)
{
}

AttachmentsRequest::AttachmentsRequest(quint32 requestId, const FlatSet<qint64> &attachmentIds)
    : Request(NetworkMessageType::AttachmentsRequest, requestId)
    , m_attachmentIds(attachmentIds)
{
}

// The return type is deduced, so this body must stand above any code that calls it.
auto AttachmentsRequest::wireFields()
{
    return messageFields(
        field<"m_attachmentIds.size()", sync_wires::PackedIdSetWire>(&AttachmentsRequest::m_attachmentIds));
}

TESMAR_MESSAGE_CODEC(AttachmentsRequest)

} // namespace client_server_protocol

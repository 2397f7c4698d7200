/*
 * Defines how the request is built and which members travel in it: the room id, then the range of
 * attachment ids.
 */
#include "attachment_id_to_last_modified_request.h"

#include "message_fields.h"
#include "sync_message_wires.h"

namespace client_server_protocol {

// Sets only the message type; the request id is left to the base class.
AttachmentIdToLastModifiedRequest::AttachmentIdToLastModifiedRequest()
    : Request(NetworkMessageType::AttachmentIdToLastModifiedRequest)
{
}

AttachmentIdToLastModifiedRequest::AttachmentIdToLastModifiedRequest(quint32 requestId, qint64 roomId,
                                                                     const EntityIdRange &attachmentIdRange)
    : Request(NetworkMessageType::AttachmentIdToLastModifiedRequest, requestId)
    , m_roomId(roomId)
    , m_attachmentIdRange(attachmentIdRange)
{
}

// The order here is the wire order. The return type is deduced, so this definition must precede
// any use of it.
auto AttachmentIdToLastModifiedRequest::wireFields()
{
    return messageFields(field<"m_roomId">(&AttachmentIdToLastModifiedRequest::m_roomId),
                         field<"m_attachmentIdRange", sync_wires::EntityIdRangeWire>(
                             &AttachmentIdToLastModifiedRequest::m_attachmentIdRange));
}

TESMAR_MESSAGE_CODEC(AttachmentIdToLastModifiedRequest)

} // namespace client_server_protocol

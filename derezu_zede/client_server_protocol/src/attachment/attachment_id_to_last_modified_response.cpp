#include "attachment_id_to_last_modified_response.h"

#include "message_fields.h"
#include "sync_message_wires.h"

namespace client_server_protocol {

AttachmentIdToLastModifiedResponse::AttachmentIdToLastModifiedResponse()
    : Response(NetworkMessageType::AttachmentIdToLastModifiedResponse)
{
}

AttachmentIdToLastModifiedResponse::AttachmentIdToLastModifiedResponse(
    quint32 requestId, qint64 roomId, const EntityIdRange &requestedAttachmentIdRange,
    const EntityIdToLastModifiedMap &attachmentIdToLastModifiedMap)
    : Response(NetworkMessageType::AttachmentIdToLastModifiedResponse, requestId, ResponseError())
    , m_roomId(roomId)
    , m_requestedAttachmentIdRange(requestedAttachmentIdRange)
    , m_attachmentIdToLastModifiedMap(attachmentIdToLastModifiedMap)
{
}

auto AttachmentIdToLastModifiedResponse::wireFields()
{
    return messageFields(WithoutErrorSlot(), field<"m_roomId">(&AttachmentIdToLastModifiedResponse::m_roomId),
                         field<"m_requestedAttachmentIdRange", sync_wires::EntityIdRangeWire>(
                             &AttachmentIdToLastModifiedResponse::m_requestedAttachmentIdRange),
                         field<"m_attachmentIdToLastModifiedMap", sync_wires::LastModifiedMapWire>(
                             &AttachmentIdToLastModifiedResponse::m_attachmentIdToLastModifiedMap));
}

TESMAR_MESSAGE_CODEC(AttachmentIdToLastModifiedResponse)

} // namespace client_server_protocol

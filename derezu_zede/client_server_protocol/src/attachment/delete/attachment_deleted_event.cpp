#include "attachment_deleted_event.h"

#include "message_fields.h"

namespace client_server_protocol {

AttachmentDeletedEvent::AttachmentDeletedEvent()
    : NetworkMessage(NetworkMessageType::AttachmentDeletedEvent, true)
{
}

AttachmentDeletedEvent::AttachmentDeletedEvent(qint64 attachmentId)
    : NetworkMessage(NetworkMessageType::AttachmentDeletedEvent, false)
    , m_attachmentId(attachmentId)
{
}

auto AttachmentDeletedEvent::wireFields()
{
    return messageFields(field<"m_attachmentId">(&AttachmentDeletedEvent::m_attachmentId));
}

TESMAR_MESSAGE_CODEC(AttachmentDeletedEvent)

} // namespace client_server_protocol

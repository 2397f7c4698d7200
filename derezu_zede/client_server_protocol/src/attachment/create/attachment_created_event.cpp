#include "attachment_created_event.h"

#include "message_fields.h"
#include "sync_message_wires.h"

namespace client_server_protocol {

AttachmentCreatedEvent::AttachmentCreatedEvent()
    : NetworkMessage(NetworkMessageType::AttachmentCreatedEvent, true)
{
}

AttachmentCreatedEvent::AttachmentCreatedEvent(const Attachment &attachment)
    : NetworkMessage(NetworkMessageType::AttachmentCreatedEvent, false)
    , m_attachment(attachment)
{
}

auto AttachmentCreatedEvent::wireFields()
{
    return messageFields(
        field<"m_attachment.toString()", sync_wires::AttachmentWire>(&AttachmentCreatedEvent::m_attachment));
}

TESMAR_MESSAGE_CODEC(AttachmentCreatedEvent)

} // namespace client_server_protocol

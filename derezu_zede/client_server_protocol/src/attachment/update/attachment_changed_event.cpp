/*
 * Constructs the event carrying a changed attachment record and describes its single wire field.
 */
#include "attachment_changed_event.h"

#include "message_fields.h"
#include "sync_message_wires.h"

namespace client_server_protocol {

// The flag is true for an event built without a record, false for one built with it.
AttachmentChangedEvent::AttachmentChangedEvent()
    : NetworkMessage(NetworkMessageType::AttachmentChangedEvent, true)
{
}

AttachmentChangedEvent::AttachmentChangedEvent(const Attachment &attachment)
    : NetworkMessage(NetworkMessageType::AttachmentChangedEvent, false)
    , m_attachment(attachment)
{
}

auto AttachmentChangedEvent::wireFields()
{
    return messageFields(
        field<"m_attachment.toString()", sync_wires::AttachmentWire>(&AttachmentChangedEvent::m_attachment));
}

TESMAR_MESSAGE_CODEC(AttachmentChangedEvent)

} // namespace client_server_protocol

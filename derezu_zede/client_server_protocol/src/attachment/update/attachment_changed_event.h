#pragma once

#include "attachment.h"
#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// An attachment record after a change of its state, checksum, name, text message or thumbnail flag; sent to the
// connections of the users of the attachment's room.
class AttachmentChangedEvent : public NetworkMessage
{
#define AttachmentChangedEvent_FIELDS(F) F(Attachment, attachment, {}, Text, Required, sync_wires::AttachmentWire)
    TESMAR_EVENT_FIELDS(AttachmentChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentChangedEvent)

} // namespace client_server_protocol

#pragma once

#include "attachment.h"
#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// A new attachment record; sent to the connections of the users of the attachment's room.
class AttachmentCreatedEvent : public NetworkMessage
{
#define AttachmentCreatedEvent_FIELDS(F) F(Attachment, attachment, {}, Text, Required, sync_wires::AttachmentWire)
    TESMAR_EVENT_FIELDS(AttachmentCreatedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentCreatedEvent)

} // namespace client_server_protocol

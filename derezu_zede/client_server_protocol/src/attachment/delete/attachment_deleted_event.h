#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// An attachment record was deleted; sent to the connections of the users of the attachment's room.
class AttachmentDeletedEvent : public NetworkMessage
{
#define AttachmentDeletedEvent_FIELDS(F) F(qint64, attachmentId, {}, Value)
    TESMAR_EVENT_FIELDS(AttachmentDeletedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(AttachmentDeletedEvent)

} // namespace client_server_protocol

#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// A deleted text message, by its id, sent to the connections of every member of its room.
class TextMessageDeletedEvent : public NetworkMessage
{
#define TextMessageDeletedEvent_FIELDS(F) F(qint64, textMessageId, {}, Value)
    TESMAR_EVENT_FIELDS(TextMessageDeletedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageDeletedEvent)

} // namespace client_server_protocol

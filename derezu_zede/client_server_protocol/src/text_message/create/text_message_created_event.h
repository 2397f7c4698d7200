#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "text_message.h"

namespace client_server_protocol {

// A new text message, sent to the connections of every member of its room, the author's own included.
class TextMessageCreatedEvent : public NetworkMessage
{
#define TextMessageCreatedEvent_FIELDS(F)                                                                              \
    F(TextMessage, textMessage, {}, Value, Required, FollowedByUnusedElement<TextMessageWire>)
    TESMAR_EVENT_FIELDS(TextMessageCreatedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageCreatedEvent)

} // namespace client_server_protocol

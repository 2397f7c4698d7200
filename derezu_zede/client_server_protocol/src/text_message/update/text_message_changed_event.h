#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "text_message.h"

namespace client_server_protocol {

// A stored text message after a change (content, a property, reactions or read marks), whole, sent to the connections of every member of its room.
class TextMessageChangedEvent : public NetworkMessage
{
#define TextMessageChangedEvent_FIELDS(F)                                                                              \
    F(TextMessage, textMessage, {}, Value, Required, FollowedByUnusedElement<TextMessageWire>)
    TESMAR_EVENT_FIELDS(TextMessageChangedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageChangedEvent)

} // namespace client_server_protocol

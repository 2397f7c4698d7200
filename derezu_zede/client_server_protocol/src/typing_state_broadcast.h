#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Sent by a client while its user types in a room; the server relays it unchanged to the other members'
// connections and looks at nothing but the room.
class TypingStateBroadcast : public NetworkMessage
{
#define TypingStateBroadcast_FIELDS(F)                                                                                 \
    F(qint64, userId, {}, Value)                                                                                       \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(bool, isTyping, {}, Value)                                                                                       \
    /* The message being edited; -1 when the sender named none (older clients stop after the flag). */                 \
    F(qint64, editingTextMessageId, {-1}, Value, Optional(-1))                                                         \
    /* Carried through unchanged, never printed; -1 when the sender left it out. */                                    \
    F(qint64, extraValue, {}, Hidden, Optional(-1))
    TESMAR_EVENT_FIELDS(TypingStateBroadcast)
};

TESMAR_NETWORK_MESSAGE_CLASS(TypingStateBroadcast)

} // namespace client_server_protocol

#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells the invited user of an invitation into a room from its sender.
// The server never sends it.
class InviteReceivedEvent : public NetworkMessage
{
#define InviteReceivedEvent_FIELDS(F)                                                                                  \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, senderUserId, {}, Value)
    TESMAR_EVENT_FIELDS(InviteReceivedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(InviteReceivedEvent)

} // namespace client_server_protocol

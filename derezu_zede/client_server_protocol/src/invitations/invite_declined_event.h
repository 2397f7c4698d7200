#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells the sender of an invitation that the invited user declined it.
// The server never sends it.
class InviteDeclinedEvent : public NetworkMessage
{
#define InviteDeclinedEvent_FIELDS(F)                                                                                  \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, recipientUserId, {}, Value)
    TESMAR_EVENT_FIELDS(InviteDeclinedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(InviteDeclinedEvent)

} // namespace client_server_protocol

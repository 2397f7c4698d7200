#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells the sender of an invitation that the invited user declined it.
// The server never sends it.
class InviteDeclinedEvent : public NetworkMessage
{
#define InviteDeclinedEvent_FIELDS(F)                                                                                  \
    F(qint64, roomId, {}, "m_roomId")                                                                                  \
    F(qint64, recipientUserId, {}, "m_recipientUserId")
    TESMAR_EVENT_FIELDS(InviteDeclinedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(InviteDeclinedEvent)

} // namespace client_server_protocol

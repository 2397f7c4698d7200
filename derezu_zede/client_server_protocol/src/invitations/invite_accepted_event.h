#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells the sender of an invitation that the invited user accepted it.
// The server never sends it.
class InviteAcceptedEvent : public NetworkMessage
{
#define InviteAcceptedEvent_FIELDS(F)                                                                                  \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, recipientUserId, {}, Value)
    TESMAR_EVENT_FIELDS(InviteAcceptedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(InviteAcceptedEvent)

} // namespace client_server_protocol

#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Rings a callee's session: a call from the caller in the room.
class IncomingCallEvent : public NetworkMessage
{
#define IncomingCallEvent_FIELDS(F)                                                                                    \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, callerUserId, {}, Value)
    TESMAR_EVENT_FIELDS(IncomingCallEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(IncomingCallEvent)

} // namespace client_server_protocol

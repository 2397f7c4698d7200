/*
 * Declares the event that reports a taken call, naming the room, the user who accepted and the
 * user who started it.
 */
#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells the caller that a callee took the call.
class CallAcceptedEvent : public NetworkMessage
{
// The accepter stands before the initiator, the same order as the constructor's parameters; both
// are qint64, so the compiler cannot catch swapped arguments.
#define CallAcceptedEvent_FIELDS(F)                                                                                    \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, callAccepterUserId, {}, Value)                                                                           \
    F(qint64, callInitiatorUserId, {}, Value)
    TESMAR_EVENT_FIELDS(CallAcceptedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(CallAcceptedEvent)

} // namespace client_server_protocol

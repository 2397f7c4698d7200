#pragma once

#include "call_end_reason.h"
#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells the members of a room that a call ended, who ended it and why.
class CallEndedEvent : public NetworkMessage
{
#define CallEndedEvent_FIELDS(F)                                                                                       \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, callEnderUserId, {}, Value)                                                                              \
    F(CallEndReason, callEndReason, {}, Name)                                                                          \
    F(qint64, callInitiatorUserId, {}, Value)
    TESMAR_EVENT_FIELDS(CallEndedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(CallEndedEvent)

} // namespace client_server_protocol

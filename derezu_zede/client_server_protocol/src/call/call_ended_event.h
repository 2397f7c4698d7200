#pragma once

#include "call_end_reason.h"
#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells the members of a room that a call ended, who ended it and why.
class CallEndedEvent : public NetworkMessage
{
#define CallEndedEvent_FIELDS(F)                                                                                       \
    F(qint64, roomId, {}, "m_roomId")                                                                                  \
    F(qint64, callEnderUserId, {}, "m_callEnderUserId")                                                                \
    F(CallEndReason, callEndReason, {}, "m_callEndReason.name()")                                                      \
    F(qint64, callInitiatorUserId, {}, "m_callInitiatorUserId")
    TESMAR_EVENT_FIELDS(CallEndedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(CallEndedEvent)

} // namespace client_server_protocol

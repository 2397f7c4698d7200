#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells the caller that a callee took the call.
class CallAcceptedEvent : public NetworkMessage
{
#define CallAcceptedEvent_FIELDS(F)                                                                                    \
    F(qint64, roomId, {}, "m_roomId")                                                                                  \
    F(qint64, callAccepterUserId, {}, "m_callAccepterUserId")                                                          \
    F(qint64, callInitiatorUserId, {}, "m_callInitiatorUserId")
    TESMAR_EVENT_FIELDS(CallAcceptedEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(CallAcceptedEvent)

} // namespace client_server_protocol

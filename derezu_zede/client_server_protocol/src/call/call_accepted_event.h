#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells the caller that a callee took the call.
class CallAcceptedEvent : public NetworkMessage
{
public:
    CallAcceptedEvent(); // the null event
    CallAcceptedEvent(qint64 roomId, qint64 callAccepterUserId, qint64 callInitiatorUserId);

    qint64 roomId() const { return m_roomId; }
    qint64 callAccepterUserId() const { return m_callAccepterUserId; }
    qint64 callInitiatorUserId() const { return m_callInitiatorUserId; }

    static CallAcceptedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_callAccepterUserId = 0;
    qint64 m_callInitiatorUserId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(CallAcceptedEvent)

} // namespace client_server_protocol

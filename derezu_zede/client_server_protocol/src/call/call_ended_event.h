#pragma once

#include "call_end_reason.h"
#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells the members of a room that a call ended, who ended it and why.
class CallEndedEvent : public NetworkMessage
{
public:
    CallEndedEvent(); // the null event
    CallEndedEvent(qint64 roomId, qint64 callEnderUserId, CallEndReason callEndReason, qint64 callInitiatorUserId);

    qint64 roomId() const { return m_roomId; }
    qint64 callEnderUserId() const { return m_callEnderUserId; }
    CallEndReason callEndReason() const { return m_callEndReason; }
    qint64 callInitiatorUserId() const { return m_callInitiatorUserId; }

    static CallEndedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_callEnderUserId = 0;
    CallEndReason m_callEndReason;
    qint64 m_callInitiatorUserId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(CallEndedEvent)

} // namespace client_server_protocol

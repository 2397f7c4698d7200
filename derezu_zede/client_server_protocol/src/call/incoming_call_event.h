#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Rings a callee's session: a call from the caller in the room.
class IncomingCallEvent : public NetworkMessage
{
public:
    IncomingCallEvent(); // the null event
    IncomingCallEvent(qint64 roomId, qint64 callerUserId);

    qint64 roomId() const { return m_roomId; }
    qint64 callerUserId() const { return m_callerUserId; }

    static IncomingCallEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_callerUserId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(IncomingCallEvent)

} // namespace client_server_protocol

#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// A nudge of a room's member by another member.
class NudgeEvent : public NetworkMessage
{
public:
    NudgeEvent(); // the null event
    NudgeEvent(qint64 roomId, qint64 senderUserId);

    qint64 roomId() const { return m_roomId; }
    qint64 senderUserId() const { return m_senderUserId; }

    static NudgeEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_senderUserId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(NudgeEvent)

} // namespace client_server_protocol

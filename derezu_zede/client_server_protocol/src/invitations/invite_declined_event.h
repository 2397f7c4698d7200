#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells the sender of an invitation that the invited user declined it.
// The server never sends it.
class InviteDeclinedEvent : public NetworkMessage
{
public:
    InviteDeclinedEvent(); // the null event
    InviteDeclinedEvent(qint64 roomId, qint64 recipientUserId);

    qint64 roomId() const { return m_roomId; }
    qint64 recipientUserId() const { return m_recipientUserId; }

    static InviteDeclinedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_recipientUserId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(InviteDeclinedEvent)

} // namespace client_server_protocol

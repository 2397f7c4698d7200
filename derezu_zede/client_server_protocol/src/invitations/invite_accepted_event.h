#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells the sender of an invitation that the invited user accepted it.
// The server never sends it.
class InviteAcceptedEvent : public NetworkMessage
{
public:
    InviteAcceptedEvent(); // the null event
    InviteAcceptedEvent(qint64 roomId, qint64 recipientUserId);

    qint64 roomId() const { return m_roomId; }
    qint64 recipientUserId() const { return m_recipientUserId; }

    static InviteAcceptedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_recipientUserId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(InviteAcceptedEvent)

} // namespace client_server_protocol

#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Tells the invited user of an invitation into a room from its sender.
// The server never sends it.
class InviteReceivedEvent : public NetworkMessage
{
public:
    InviteReceivedEvent(); // the null event
    InviteReceivedEvent(qint64 roomId, qint64 senderUserId);

    qint64 roomId() const { return m_roomId; }
    qint64 senderUserId() const { return m_senderUserId; }

    static InviteReceivedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_senderUserId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(InviteReceivedEvent)

} // namespace client_server_protocol

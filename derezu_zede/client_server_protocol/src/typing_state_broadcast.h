#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// Sent by a client while its user types in a room; the server relays it unchanged to the other members'
// connections and looks at nothing but the room.
class TypingStateBroadcast : public NetworkMessage
{
public:
    TypingStateBroadcast(); // the null broadcast: ids 0, not typing, editing -1, extra value 0
    TypingStateBroadcast(qint64 userId, qint64 roomId, bool isTyping, qint64 editingTextMessageId, qint64 extraValue);

    qint64 userId() const { return m_userId; }
    qint64 roomId() const { return m_roomId; }
    bool isTyping() const { return m_isTyping; }
    // The message being edited; -1 when the sender named none.
    qint64 editingTextMessageId() const { return m_editingTextMessageId; }
    // Carried through unchanged; -1 when the sender left it out.
    qint64 extraValue() const { return m_extraValue; }

    static TypingStateBroadcast fromArgs(const ArgList &args);
    // Always all five elements, so a relayed notice of an older client carries -1 in the last two.
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
    qint64 m_roomId = 0;
    bool m_isTyping = false;
    qint64 m_editingTextMessageId = -1;
    qint64 m_extraValue = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(TypingStateBroadcast)

} // namespace client_server_protocol

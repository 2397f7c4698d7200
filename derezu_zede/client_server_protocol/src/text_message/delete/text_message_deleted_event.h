#pragma once

#include "network_message.h"
#include "network_message_class.h"

namespace client_server_protocol {

// A deleted text message, by its id, sent to the connections of every member of its room.
class TextMessageDeletedEvent : public NetworkMessage
{
public:
    TextMessageDeletedEvent(); // the null event
    explicit TextMessageDeletedEvent(qint64 textMessageId);

    qint64 textMessageId() const { return m_textMessageId; }

    static TextMessageDeletedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_textMessageId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageDeletedEvent)

} // namespace client_server_protocol

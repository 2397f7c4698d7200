#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "text_message.h"

namespace client_server_protocol {

// A stored text message after a change (content, a property, reactions or read marks), whole, sent to the connections of every member of its room.
class TextMessageChangedEvent : public NetworkMessage
{
public:
    TextMessageChangedEvent(); // the null event
    explicit TextMessageChangedEvent(const TextMessage &textMessage);

    const TextMessage &textMessage() const { return m_textMessage; }

    static TextMessageChangedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    TextMessage m_textMessage;
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageChangedEvent)

} // namespace client_server_protocol

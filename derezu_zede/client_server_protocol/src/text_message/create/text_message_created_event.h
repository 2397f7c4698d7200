#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "text_message.h"

namespace client_server_protocol {

// A new text message, sent to the connections of every member of its room, the author's own included.
class TextMessageCreatedEvent : public NetworkMessage
{
public:
    TextMessageCreatedEvent(); // the null event
    explicit TextMessageCreatedEvent(const TextMessage &textMessage);

    const TextMessage &textMessage() const { return m_textMessage; }

    static TextMessageCreatedEvent fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    TextMessage m_textMessage;
};

TESMAR_NETWORK_MESSAGE_CLASS(TextMessageCreatedEvent)

} // namespace client_server_protocol

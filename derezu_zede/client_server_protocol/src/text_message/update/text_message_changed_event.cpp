#include "text_message_changed_event.h"

#include "message_fields.h"
#include "text_message_wire.h"

namespace client_server_protocol {

TextMessageChangedEvent::TextMessageChangedEvent()
    : NetworkMessage(NetworkMessageType::TextMessageChangedEvent, true)
{
}

TextMessageChangedEvent::TextMessageChangedEvent(const TextMessage &textMessage)
    : NetworkMessage(NetworkMessageType::TextMessageChangedEvent, false)
    , m_textMessage(textMessage)
{
}

auto TextMessageChangedEvent::wireFields()
{
    // Empty bytes are the null message; bytes the serializer refuses fail the event. Every sender writes a second,
    // always empty element that no receiver reads. The text shows the chat text by its length only.
    return messageFields(
        field<"m_textMessage", FollowedByUnusedElement<TextMessageWire>>(&TextMessageChangedEvent::m_textMessage));
}

TESMAR_MESSAGE_CODEC(TextMessageChangedEvent)

} // namespace client_server_protocol

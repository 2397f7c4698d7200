#include "text_message_created_event.h"

#include "message_fields.h"
#include "text_message_wire.h"

namespace client_server_protocol {

TextMessageCreatedEvent::TextMessageCreatedEvent()
    : NetworkMessage(NetworkMessageType::TextMessageCreatedEvent, true)
{
}

TextMessageCreatedEvent::TextMessageCreatedEvent(const TextMessage &textMessage)
    : NetworkMessage(NetworkMessageType::TextMessageCreatedEvent, false)
    , m_textMessage(textMessage)
{
}

auto TextMessageCreatedEvent::wireFields()
{
    // Empty bytes are the null message; bytes the serializer refuses fail the event. Every sender writes a second,
    // always empty element that no receiver reads. The text shows the chat text by its length only.
    return messageFields(
        field<"m_textMessage", FollowedByUnusedElement<TextMessageWire>>(&TextMessageCreatedEvent::m_textMessage));
}

TESMAR_MESSAGE_CODEC(TextMessageCreatedEvent)

} // namespace client_server_protocol

#include "text_message_deleted_event.h"

#include "message_fields.h"

namespace client_server_protocol {

TextMessageDeletedEvent::TextMessageDeletedEvent()
    : NetworkMessage(NetworkMessageType::TextMessageDeletedEvent, true)
{
}

TextMessageDeletedEvent::TextMessageDeletedEvent(qint64 textMessageId)
    : NetworkMessage(NetworkMessageType::TextMessageDeletedEvent, false)
    , m_textMessageId(textMessageId)
{
}

auto TextMessageDeletedEvent::wireFields()
{
    return messageFields(field<"m_textMessageId">(&TextMessageDeletedEvent::m_textMessageId));
}

TESMAR_MESSAGE_CODEC(TextMessageDeletedEvent)

} // namespace client_server_protocol

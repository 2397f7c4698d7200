#include "create_text_message_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto CreateTextMessageRequest::wireFields()
{
    // A type or markup number outside its table refuses the request. The chat text is the users' own: the logs
    // show only its length.
    return messageFields(field<"m_roomId">(&CreateTextMessageRequest::m_roomId),
                         field<"m_parentTextMessageId">(&CreateTextMessageRequest::m_parentTextMessageId),
                         field<"m_textMessageType.name()">(&CreateTextMessageRequest::m_textMessageType),
                         field<"m_textMarkupType.name()">(&CreateTextMessageRequest::m_textMarkupType),
                         field<"m_text.length()">(&CreateTextMessageRequest::m_text),
                         field<"m_properties.length()">(&CreateTextMessageRequest::m_properties));
}

TESMAR_MESSAGE_CODEC(CreateTextMessageRequest)

} // namespace client_server_protocol

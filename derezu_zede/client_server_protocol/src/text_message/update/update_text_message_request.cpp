#include "update_text_message_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto UpdateTextMessageRequest::wireFields()
{
    // A type or markup number outside its table refuses the request. The chat text is the users' own: the logs
    // show only its length.
    return messageFields(field<"m_textMessageId">(&UpdateTextMessageRequest::m_textMessageId),
                         field<"m_textMessageType.name()">(&UpdateTextMessageRequest::m_textMessageType),
                         field<"m_textMarkupType.name()">(&UpdateTextMessageRequest::m_textMarkupType),
                         field<"m_text.length()">(&UpdateTextMessageRequest::m_text),
                         field<"m_properties.size()">(&UpdateTextMessageRequest::m_properties));
}

TESMAR_MESSAGE_CODEC(UpdateTextMessageRequest)

} // namespace client_server_protocol

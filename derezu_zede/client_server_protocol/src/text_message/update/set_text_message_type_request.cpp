#include "set_text_message_type_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto SetTextMessageTypeRequest::wireFields()
{
    // A type number outside its table refuses the request.
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_textMessageId">(&SetTextMessageTypeRequest::m_textMessageId),
                         field<"m_textMessageType.name()">(&SetTextMessageTypeRequest::m_textMessageType));
}

TESMAR_MESSAGE_CODEC(SetTextMessageTypeRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetTextMessageTypeResponse)

} // namespace client_server_protocol

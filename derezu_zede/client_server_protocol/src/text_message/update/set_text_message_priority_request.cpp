#include "set_text_message_priority_request.h"

#include "message_fields.h"

namespace client_server_protocol {

auto SetTextMessagePriorityRequest::wireFields()
{
    // A priority number outside its table refuses the request.
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_textMessageId">(&SetTextMessagePriorityRequest::m_textMessageId),
                         field<"m_textMessagePriority.name()">(&SetTextMessagePriorityRequest::m_textMessagePriority));
}

TESMAR_MESSAGE_CODEC(SetTextMessagePriorityRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(SetTextMessagePriorityResponse)

} // namespace client_server_protocol

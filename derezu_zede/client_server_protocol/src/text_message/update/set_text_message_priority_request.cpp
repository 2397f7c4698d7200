#include "set_text_message_priority_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetTextMessagePriorityRequest::SetTextMessagePriorityRequest()
    : Request(NetworkMessageType::SetTextMessagePriorityRequest)
{
}

SetTextMessagePriorityRequest::SetTextMessagePriorityRequest(quint32 requestId, qint64 textMessageId,
                                                             const TextMessagePriority &textMessagePriority)
    : Request(NetworkMessageType::SetTextMessagePriorityRequest, requestId)
    , m_textMessageId(textMessageId)
    , m_textMessagePriority(textMessagePriority)
{
}

auto SetTextMessagePriorityRequest::wireFields()
{
    // A priority number outside its table refuses the request.
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_textMessageId">(&SetTextMessagePriorityRequest::m_textMessageId),
                         field<"m_textMessagePriority.name()">(&SetTextMessagePriorityRequest::m_textMessagePriority));
}

TESMAR_MESSAGE_CODEC(SetTextMessagePriorityRequest)

SetTextMessagePriorityResponse::SetTextMessagePriorityResponse()
    : Response(NetworkMessageType::SetTextMessagePriorityResponse)
{
}

SetTextMessagePriorityResponse::SetTextMessagePriorityResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetTextMessagePriorityResponse, requestId, error)
{
}

auto SetTextMessagePriorityResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetTextMessagePriorityResponse)

} // namespace client_server_protocol

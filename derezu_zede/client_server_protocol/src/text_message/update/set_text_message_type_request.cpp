#include "set_text_message_type_request.h"

#include "message_fields.h"

namespace client_server_protocol {

SetTextMessageTypeRequest::SetTextMessageTypeRequest()
    : Request(NetworkMessageType::SetTextMessageTypeRequest)
{
}

SetTextMessageTypeRequest::SetTextMessageTypeRequest(quint32 requestId, qint64 textMessageId,
                                                     const TextMessageType &textMessageType)
    : Request(NetworkMessageType::SetTextMessageTypeRequest, requestId)
    , m_textMessageId(textMessageId)
    , m_textMessageType(textMessageType)
{
}

auto SetTextMessageTypeRequest::wireFields()
{
    // A type number outside its table refuses the request.
    return messageFields(MessageForm{.nullLabel = nullptr},
                         field<"m_textMessageId">(&SetTextMessageTypeRequest::m_textMessageId),
                         field<"m_textMessageType.name()">(&SetTextMessageTypeRequest::m_textMessageType));
}

TESMAR_MESSAGE_CODEC(SetTextMessageTypeRequest)

SetTextMessageTypeResponse::SetTextMessageTypeResponse()
    : Response(NetworkMessageType::SetTextMessageTypeResponse)
{
}

SetTextMessageTypeResponse::SetTextMessageTypeResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::SetTextMessageTypeResponse, requestId, error)
{
}

auto SetTextMessageTypeResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(SetTextMessageTypeResponse)

} // namespace client_server_protocol

#include "delete_text_message_request.h"

#include "message_fields.h"

namespace client_server_protocol {

DeleteTextMessageRequest::DeleteTextMessageRequest()
    : Request(NetworkMessageType::DeleteTextMessageRequest)
{
}

DeleteTextMessageRequest::DeleteTextMessageRequest(quint32 requestId, qint64 textMessageId)
    : Request(NetworkMessageType::DeleteTextMessageRequest, requestId)
    , m_textMessageId(textMessageId)
{
}

auto DeleteTextMessageRequest::wireFields()
{
    return messageFields(MessageForm{.requestIdLabel = nullptr},
                         field<"m_textMessageId">(&DeleteTextMessageRequest::m_textMessageId));
}

TESMAR_MESSAGE_CODEC(DeleteTextMessageRequest)

DeleteTextMessageResponse::DeleteTextMessageResponse()
    : Response(NetworkMessageType::DeleteTextMessageResponse)
{
}

DeleteTextMessageResponse::DeleteTextMessageResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::DeleteTextMessageResponse, requestId, error)
{
}

auto DeleteTextMessageResponse::wireFields()
{
    return messageFields();
}

TESMAR_MESSAGE_CODEC(DeleteTextMessageResponse)

} // namespace client_server_protocol

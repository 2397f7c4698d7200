#include "create_text_message_response.h"

#include "message_fields.h"

namespace client_server_protocol {

CreateTextMessageResponse::CreateTextMessageResponse()
    : Response(NetworkMessageType::CreateTextMessageResponse)
{
}

CreateTextMessageResponse::CreateTextMessageResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::CreateTextMessageResponse, requestId, error)
{
}

CreateTextMessageResponse::CreateTextMessageResponse(quint32 requestId, qint64 createdTextMessageId)
    : Response(NetworkMessageType::CreateTextMessageResponse, requestId, ResponseError())
    , m_createdTextMessageId(createdTextMessageId)
{
}

CreateTextMessageResponse::CreateTextMessageResponse(quint32 requestId, const ResponseError &error,
                                                     qint64 createdTextMessageId)
    : Response(NetworkMessageType::CreateTextMessageResponse, requestId, error)
    , m_createdTextMessageId(createdTextMessageId)
{
}

auto CreateTextMessageResponse::wireFields()
{
    return messageFields(field<"m_createdTextMessageId">(&CreateTextMessageResponse::m_createdTextMessageId));
}

TESMAR_MESSAGE_CODEC(CreateTextMessageResponse)

} // namespace client_server_protocol

#include "update_text_message_response.h"

#include "message_fields.h"

namespace client_server_protocol {

UpdateTextMessageResponse::UpdateTextMessageResponse()
    : Response(NetworkMessageType::UpdateTextMessageResponse)
{
}

UpdateTextMessageResponse::UpdateTextMessageResponse(quint32 requestId, const ResponseError &error)
    : Response(NetworkMessageType::UpdateTextMessageResponse, requestId, error)
{
}

UpdateTextMessageResponse::UpdateTextMessageResponse(quint32 requestId, qint64 updatedTextMessageId)
    : Response(NetworkMessageType::UpdateTextMessageResponse, requestId, ResponseError())
    , m_updatedTextMessageId(updatedTextMessageId)
{
}

UpdateTextMessageResponse::UpdateTextMessageResponse(quint32 requestId, const ResponseError &error,
                                                     qint64 updatedTextMessageId)
    : Response(NetworkMessageType::UpdateTextMessageResponse, requestId, error)
    , m_updatedTextMessageId(updatedTextMessageId)
{
}

auto UpdateTextMessageResponse::wireFields()
{
    return messageFields(field<"m_updatedTextMessageId">(&UpdateTextMessageResponse::m_updatedTextMessageId));
}

TESMAR_MESSAGE_CODEC(UpdateTextMessageResponse)

} // namespace client_server_protocol

#include "update_text_message_request.h"

#include "message_fields.h"

namespace client_server_protocol {

UpdateTextMessageRequest::UpdateTextMessageRequest()
    : Request(NetworkMessageType::UpdateTextMessageRequest)
{
}

UpdateTextMessageRequest::UpdateTextMessageRequest(quint32 requestId, qint64 textMessageId,
                                                   const TextMessageType &textMessageType,
                                                   const TextMarkupType &textMarkupType, const QString &text,
                                                   const QByteArray &properties)
    : Request(NetworkMessageType::UpdateTextMessageRequest, requestId)
    , m_textMessageId(textMessageId)
    , m_textMessageType(textMessageType)
    , m_textMarkupType(textMarkupType)
    , m_text(text)
    , m_properties(properties)
{
}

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

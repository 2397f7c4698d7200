#include "create_text_message_request.h"

#include "message_fields.h"

namespace client_server_protocol {

CreateTextMessageRequest::CreateTextMessageRequest()
    : Request(NetworkMessageType::CreateTextMessageRequest)
{
}

CreateTextMessageRequest::CreateTextMessageRequest(quint32 requestId, qint64 roomId, qint64 parentTextMessageId,
                                                   const TextMessageType &textMessageType,
                                                   const TextMarkupType &textMarkupType, const QString &text,
                                                   const QByteArray &properties)
    : Request(NetworkMessageType::CreateTextMessageRequest, requestId)
    , m_roomId(roomId)
    , m_parentTextMessageId(parentTextMessageId)
    , m_textMessageType(textMessageType)
    , m_textMarkupType(textMarkupType)
    , m_text(text)
    , m_properties(properties)
{
}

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

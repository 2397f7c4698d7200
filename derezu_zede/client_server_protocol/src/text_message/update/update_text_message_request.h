#pragma once

#include "entity_enumerations.h"
#include "network_message_class.h"
#include "request.h"

#include <QByteArray>
#include <QString>

namespace client_server_protocol {

// New content of a text message: type, markup, text and the properties that the handler takes over (the stored
// reactions stay).
class UpdateTextMessageRequest : public Request
{
#define UpdateTextMessageRequest_FIELDS(F)                                                                             \
    F(qint64, textMessageId, {}, "m_textMessageId")                                                                    \
    F(TextMessageType, textMessageType, {TextMessageType(TextMessageType::Regular)}, "m_textMessageType.name()")       \
    F(TextMarkupType, textMarkupType, {TextMarkupType(TextMarkupType::TextPlain)}, "m_textMarkupType.name()")          \
    F(QString, text, {}, "m_text.length()")                                                                            \
    /* The bytes of TextMessageProperties, carried unopened; the handler reads them. */                                \
    F(QByteArray, properties, {}, "m_properties.size()")
    TESMAR_REQUEST_FIELDS(UpdateTextMessageRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(UpdateTextMessageRequest)

} // namespace client_server_protocol

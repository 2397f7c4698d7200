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
    F(qint64, textMessageId, {}, Value)                                                                                \
    F(TextMessageType, textMessageType, {TextMessageType(TextMessageType::Regular)}, Name)                             \
    F(TextMarkupType, textMarkupType, {TextMarkupType(TextMarkupType::TextPlain)}, Name)                               \
    F(QString, text, {}, Length)                                                                                       \
    /* The bytes of TextMessageProperties, carried unopened; the handler reads them. */                                \
    F(QByteArray, properties, {}, Size)
    TESMAR_REQUEST_FIELDS(UpdateTextMessageRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(UpdateTextMessageRequest)
TESMAR_ERROR_RESPONSE(UpdateTextMessageRequest, UpdateTextMessageResponse)

} // namespace client_server_protocol

#pragma once

#include "entity_enumerations.h"
#include "network_message_class.h"
#include "request.h"

#include <QByteArray>
#include <QString>

namespace client_server_protocol {

// A new chat line in a room: top-level (parent 0) or in the discussion of a top-level message. The author, the
// id and the times are the server's to set. Built by clients and by the web API.
class CreateTextMessageRequest : public Request
{
#define CreateTextMessageRequest_FIELDS(F)                                                                             \
    F(qint64, roomId, {}, Value)                                                                                       \
    F(qint64, parentTextMessageId, {}, Value)                                                                          \
    F(TextMessageType, textMessageType, {TextMessageType(TextMessageType::Regular)}, Name)                             \
    F(TextMarkupType, textMarkupType, {TextMarkupType(TextMarkupType::TextPlain)}, Name)                               \
    F(QString, text, {}, Length)                                                                                       \
    /* The bytes of TextMessageProperties, carried unopened; the handler reads them. */                                \
    F(QByteArray, properties, {}, Length)
    TESMAR_REQUEST_FIELDS(CreateTextMessageRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(CreateTextMessageRequest)
TESMAR_ERROR_RESPONSE(CreateTextMessageRequest, CreateTextMessageResponse)

} // namespace client_server_protocol

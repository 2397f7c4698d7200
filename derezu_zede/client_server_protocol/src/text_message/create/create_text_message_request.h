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
    F(qint64, roomId, {}, "m_roomId")                                                                                  \
    F(qint64, parentTextMessageId, {}, "m_parentTextMessageId")                                                        \
    F(TextMessageType, textMessageType, {TextMessageType(TextMessageType::Regular)}, "m_textMessageType.name()")       \
    F(TextMarkupType, textMarkupType, {TextMarkupType(TextMarkupType::TextPlain)}, "m_textMarkupType.name()")          \
    F(QString, text, {}, "m_text.length()")                                                                            \
    /* The bytes of TextMessageProperties, carried unopened; the handler reads them. */                                \
    F(QByteArray, properties, {}, "m_properties.length()")
    TESMAR_REQUEST_FIELDS(CreateTextMessageRequest)
};

TESMAR_NETWORK_MESSAGE_CLASS(CreateTextMessageRequest)

} // namespace client_server_protocol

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
public:
    CreateTextMessageRequest(); // the null request: Regular, TextPlain
    CreateTextMessageRequest(quint32 requestId, qint64 roomId, qint64 parentTextMessageId,
                             const TextMessageType &textMessageType, const TextMarkupType &textMarkupType,
                             const QString &text, const QByteArray &properties);

    qint64 roomId() const { return m_roomId; }
    qint64 parentTextMessageId() const { return m_parentTextMessageId; }
    const TextMessageType &textMessageType() const { return m_textMessageType; }
    const TextMarkupType &textMarkupType() const { return m_textMarkupType; }
    const QString &text() const { return m_text; }
    // The bytes of TextMessageProperties, carried unopened; the handler reads them.
    const QByteArray &properties() const { return m_properties; }

    static CreateTextMessageRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    qint64 m_parentTextMessageId = 0;
    TextMessageType m_textMessageType = TextMessageType(TextMessageType::Regular);
    TextMarkupType m_textMarkupType = TextMarkupType(TextMarkupType::TextPlain);
    QString m_text;
    QByteArray m_properties;
};

TESMAR_NETWORK_MESSAGE_CLASS(CreateTextMessageRequest)

} // namespace client_server_protocol

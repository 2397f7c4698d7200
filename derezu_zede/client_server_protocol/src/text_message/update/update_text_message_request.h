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
public:
    UpdateTextMessageRequest(); // the null request: Regular, TextPlain
    UpdateTextMessageRequest(quint32 requestId, qint64 textMessageId, const TextMessageType &textMessageType,
                             const TextMarkupType &textMarkupType, const QString &text, const QByteArray &properties);

    qint64 textMessageId() const { return m_textMessageId; }
    const TextMessageType &textMessageType() const { return m_textMessageType; }
    const TextMarkupType &textMarkupType() const { return m_textMarkupType; }
    const QString &text() const { return m_text; }
    // The bytes of TextMessageProperties, carried unopened; the handler reads them.
    const QByteArray &properties() const { return m_properties; }

    static UpdateTextMessageRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_textMessageId = 0;
    TextMessageType m_textMessageType = TextMessageType(TextMessageType::Regular);
    TextMarkupType m_textMarkupType = TextMarkupType(TextMarkupType::TextPlain);
    QString m_text;
    QByteArray m_properties;
};

TESMAR_NETWORK_MESSAGE_CLASS(UpdateTextMessageRequest)

} // namespace client_server_protocol

#pragma once

#include "entity_enumerations.h"
#include "text_message_properties.h"

#include <QString>
#include <QtGlobal>

// One message in a room: top-level, or inside the discussion of a top-level message.
class TextMessage
{
public:
    TextMessage() = default;
    TextMessage(qint64 textMessageId, qint64 userId, qint64 roomId, qint64 parentTextMessageId,
                const TextMessageType &textMessageType, const TextMarkupType &textMarkupType, const QString &text,
                const TextMessageProperties &properties, qint64 createdUtcMillis, qint64 lastModifiedUtcMillis);

    bool isNull() const { return m_isNull; }
    qint64 textMessageId() const { return m_textMessageId; }
    qint64 userId() const { return m_userId; }
    qint64 roomId() const { return m_roomId; }
    // 0 for a top-level message; otherwise the top-level message whose discussion holds this one.
    qint64 parentTextMessageId() const { return m_parentTextMessageId; }
    TextMessageType textMessageType() const { return m_textMessageType; }
    TextMarkupType textMarkupType() const { return m_textMarkupType; }
    const QString &text() const { return m_text; }
    const TextMessageProperties &properties() const { return m_properties; }
    qint64 createdUtcMillis() const { return m_createdUtcMillis; }
    qint64 lastModifiedUtcMillis() const { return m_lastModifiedUtcMillis; }

    bool isDiscussionTextMessage() const { return m_parentTextMessageId > 0; }
    // The four ids are equal; nothing else is compared.
    bool hasSameIds(const TextMessage &other) const;

    // Stamps the change with the current time and leaves the changing user as the only reader, read at that
    // time. The edit time of the properties is not touched.
    void markAsModifiedBy(qint64 userId);

    void setText(const QString &text) { m_text = text; }
    void setTextMarkupType(const TextMarkupType &textMarkupType) { m_textMarkupType = textMarkupType; }
    void setTextMessageType(const TextMessageType &textMessageType) { m_textMessageType = textMessageType; }
    void setLastModifiedUtcMillis(qint64 millis) { m_lastModifiedUtcMillis = millis; }

    // All eleven fields, the null flag included.
    friend bool operator==(const TextMessage &, const TextMessage &) = default;

    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_textMessageId = 0;
    qint64 m_userId = 0;
    qint64 m_roomId = 0;
    qint64 m_parentTextMessageId = 0;
    TextMessageType m_textMessageType = TextMessageType::Regular;
    TextMarkupType m_textMarkupType = TextMarkupType::TextPlain;
    QString m_text;
    TextMessageProperties m_properties;
    qint64 m_createdUtcMillis = 0;
    qint64 m_lastModifiedUtcMillis = 0;
};

// Only implicitly shared Qt values and plain numbers inside: lists may move it by memory copy.
Q_DECLARE_TYPEINFO(TextMessage, Q_RELOCATABLE_TYPE);

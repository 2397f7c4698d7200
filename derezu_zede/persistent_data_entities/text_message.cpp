#include "text_message.h"

#include "to_string_builder.h"

#include <QDateTime>

TextMessage::TextMessage(qint64 textMessageId, qint64 userId, qint64 roomId, qint64 parentTextMessageId,
                         const TextMessageType &textMessageType, const TextMarkupType &textMarkupType,
                         const QString &text, const TextMessageProperties &properties, qint64 createdUtcMillis,
                         qint64 lastModifiedUtcMillis)
    : m_isNull(false)
    , m_textMessageId(textMessageId)
    , m_userId(userId)
    , m_roomId(roomId)
    , m_parentTextMessageId(parentTextMessageId)
    , m_textMessageType(textMessageType)
    , m_textMarkupType(textMarkupType)
    , m_text(text)
    , m_properties(properties)
    , m_createdUtcMillis(createdUtcMillis)
    , m_lastModifiedUtcMillis(lastModifiedUtcMillis)
{
}

bool TextMessage::hasSameIds(const TextMessage &other) const
{
    return m_textMessageId == other.m_textMessageId && m_userId == other.m_userId && m_roomId == other.m_roomId
        && m_parentTextMessageId == other.m_parentTextMessageId;
}

void TextMessage::markAsModifiedBy(qint64 userId)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_lastModifiedUtcMillis = now;
    TextMessageReadTimestamps &readTimestamps = m_properties.textMessageReadTimestamps();
    readTimestamps.clear();
    readTimestamps.insert(userId, now);
}

QString TextMessage::toString() const
{
    static const QString className = QStringLiteral("TextMessage");
    ToStringBuilder builder(className);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_textMessageId"), QString::number(m_textMessageId));
    builder.add(QStringLiteral("m_userId"), QString::number(m_userId));
    builder.add(QStringLiteral("m_roomId"), QString::number(m_roomId));
    builder.add(QStringLiteral("m_parentTextMessageId"), QString::number(m_parentTextMessageId));
    builder.add(QStringLiteral("m_textMessageType.name()"), m_textMessageType.name());
    builder.add(QStringLiteral("m_textMarkupType.name()"), m_textMarkupType.name());
    // Chat texts stay out of the logs: only their length.
    builder.add(QStringLiteral("m_text.length()"), QString::number(m_text.size()));
    builder.add(QStringLiteral("m_properties.toString()"), m_properties.toString());
    builder.add(QStringLiteral("m_createdUtcMillis"), QString::number(m_createdUtcMillis));
    builder.add(QStringLiteral("m_lastModifiedUtcMillis"), QString::number(m_lastModifiedUtcMillis));
    return builder.toString();
}

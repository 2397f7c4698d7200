/*
 * Compares messages by identity and stamps changes; the debug text comes from the field list.
 */
#include "text_message.h"

#include "to_string_builder.h"

#include <QDateTime>

bool TextMessage::hasSameIds(const TextMessage &other) const
{
    return m_textMessageId == other.m_textMessageId && m_userId == other.m_userId && m_roomId == other.m_roomId
        && m_parentTextMessageId == other.m_parentTextMessageId;
}

void TextMessage::markAsModifiedBy(qint64 userId)
{
    // Read once, so the change and the user's reading of it carry the same time.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_lastModifiedUtcMillis = now;
    // A reference, so clearing and inserting act on this message's own properties.
    TextMessageReadTimestamps &readTimestamps = m_properties.textMessageReadTimestamps();
    readTimestamps.clear();
    readTimestamps.insert(userId, now);
}

TESMAR_VALUE_TO_STRING_FROM_FIELDS(TextMessage)

#pragma once

#include "entity_enumerations.h"
#include "text_message_properties.h"
#include "value_fields.h"

#include <QString>
#include <QtGlobal>

// One message in a room: top-level, or inside the discussion of a top-level message.
class TextMessage
{
#define TextMessage_FIELDS(F)                                                                                          \
    F(qint64, textMessageId, {}, Value)                                                                                \
    F(qint64, userId, {}, Value)                                                                                       \
    F(qint64, roomId, {}, Value)                                                                                       \
    /* 0 for a top-level message; otherwise the top-level message whose discussion holds this one. */                  \
    F(qint64, parentTextMessageId, {}, Value)                                                                          \
    F(TextMessageType, textMessageType, {TextMessageType::Regular}, Name)                                              \
    F(TextMarkupType, textMarkupType, {TextMarkupType::TextPlain}, Name)                                               \
    /* Chat texts stay out of the logs: only their length. */                                                          \
    F(QString, text, {}, Length)                                                                                       \
    F(TextMessageProperties, properties, {}, Text)                                                                     \
    F(qint64, createdUtcMillis, {}, Value)                                                                             \
    F(qint64, lastModifiedUtcMillis, {}, Value)
    TESMAR_VALUE_FIELDS(TextMessage)

public:
    bool isDiscussionTextMessage() const
    {
        return m_parentTextMessageId > 0;
    }
    // The four ids are equal; nothing else is compared.
    bool hasSameIds(const TextMessage &other) const;

    // Stamps the change with the current time and leaves the changing user as the only reader, read at that
    // time. The edit time of the properties is not touched.
    void markAsModifiedBy(qint64 userId);

    void setText(const QString &text)
    {
        m_text = text;
    }
    void setTextMarkupType(const TextMarkupType &textMarkupType)
    {
        m_textMarkupType = textMarkupType;
    }
    void setTextMessageType(const TextMessageType &textMessageType)
    {
        m_textMessageType = textMessageType;
    }
    void setLastModifiedUtcMillis(qint64 millis)
    {
        m_lastModifiedUtcMillis = millis;
    }

    // All eleven fields, the null flag included.
    friend bool operator==(const TextMessage &, const TextMessage &) = default;
};

// Only implicitly shared Qt values and plain numbers inside: lists may move it by memory copy.
Q_DECLARE_TYPEINFO(TextMessage, Q_RELOCATABLE_TYPE);

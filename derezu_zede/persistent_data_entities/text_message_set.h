#pragma once

#include "sorted_entity_list.h"
#include "text_message.h"

#include <QList>
#include <QString>

namespace entity_set_impl {
struct TextMessageIdOf {
    qint64 operator()(const TextMessage &textMessage) const { return textMessage.textMessageId(); }
};
} // namespace entity_set_impl

// Messages ascending by message id, one per id.
class TextMessageSet : public SortedEntityList<TextMessage, entity_set_impl::TextMessageIdOf>
{
public:
    TextMessageSet() = default;
    explicit TextMessageSet(const QList<TextMessage> &textMessages)
        : SortedEntityList(textMessages)
    {
    }
    explicit TextMessageSet(const TextMessage &textMessage) { m_list.append(textMessage); }

    const QList<TextMessage> &textMessages() const { return m_list; }

    // "TextMessageSet[" + the messages' debug texts joined by ", " + "]".
    QString toString() const;
};

#pragma once

#include "lru_hash.h"
#include "text_message.h"
#include "text_message_set.h"

#include <QList>
#include <QtGlobal>

class TextMessageDao;

namespace storage_cache_impl {

// The most recently used whole messages by id, at most MaximumCount of them. Absent ids are not remembered.
class TextMessageHash
{
public:
    static constexpr qint64 MaximumCount = 10240;

    explicit TextMessageHash(TextMessageDao *wrapped);

    // The message of the id (null when the database has none); a found message becomes the most recent one.
    TextMessage textMessage(qint64 textMessageId);
    // One lookup per id, in the given order; ids without a message are left out.
    TextMessageSet textMessages(const QList<qint64> &textMessageIds);

    void onInserted(const TextMessage &textMessage) { m_hash.remove(textMessage.textMessageId()); }
    void onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage)
    {
        m_hash.remove(oldTextMessage.textMessageId());
        m_hash.remove(newTextMessage.textMessageId());
    }
    void onDeleted(const TextMessage &textMessage) { m_hash.remove(textMessage.textMessageId()); }

    // Drops the room's messages: which of them reads see has changed.
    void dropRoom(qint64 roomId)
    {
        m_hash.removeIf([roomId](const TextMessage &textMessage) { return textMessage.roomId() == roomId; });
    }
    void clear() { m_hash.clear(); }
    // The number of messages held.
    qsizetype size() const { return m_hash.size(); }

private:
    TextMessageDao *m_wrapped;
    LruHash<TextMessage> m_hash;
};

} // namespace storage_cache_impl

#include "text_message_hash.h"

#include "text_message_dao.h"

#include <QHash>
#include <QSet>

namespace storage_cache_impl {

TextMessageHash::TextMessageHash(TextMessageDao *wrapped)
    : m_wrapped(wrapped)
    , m_hash(MaximumCount)
{
}

TextMessage TextMessageHash::textMessage(qint64 textMessageId)
{
    if (const TextMessage *held = m_hash.touch(textMessageId))
        return *held;
    const TextMessage loaded = m_wrapped->selectTextMessageByTextMessageId(textMessageId);
    if (!loaded.isNull())
        m_hash.put(textMessageId, loaded);
    return loaded;
}

TextMessageSet TextMessageHash::textMessages(const QList<qint64> &textMessageIds)
{
    // The messages not held are read with one query instead of one per id; they are then stamped in the given
    // order together with the held ones, as single lookups would have done.
    QList<qint64> missing;
    QSet<qint64> missingIds;
    for (const qint64 id : textMessageIds) {
        if (!m_hash.contains(id) && !missingIds.contains(id)) {
            missing.append(id);
            missingIds.insert(id);
        }
    }
    const TextMessageSet loaded =
        missing.isEmpty() ? TextMessageSet() : m_wrapped->selectTextMessagesByTextMessageIds(missing);
    QHash<qint64, qsizetype> loadedIndexById;
    loadedIndexById.reserve(loaded.size());
    for (qsizetype i = 0; i < loaded.size(); ++i)
        loadedIndexById.insert(loaded.at(i).textMessageId(), i);

    QList<TextMessage> found;
    found.reserve(textMessageIds.size());
    for (const qint64 id : textMessageIds) {
        if (const TextMessage *held = m_hash.touch(id)) {
            found.append(*held);
            continue;
        }
        const qsizetype index = loadedIndexById.value(id, -1);
        if (index >= 0) {
            m_hash.put(id, loaded.at(index));
            found.append(loaded.at(index));
        } else if (!missingIds.contains(id)) {
            // Held at the start but evicted by the messages stored before it (a list longer than the table).
            TextMessage textMessage = this->textMessage(id);
            if (!textMessage.isNull())
                found.append(std::move(textMessage));
        }
    }
    return TextMessageSet(found);
}

} // namespace storage_cache_impl

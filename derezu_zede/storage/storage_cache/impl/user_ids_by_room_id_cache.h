#pragma once

#include "flat_set.h"

#include <QHash>
#include <QtGlobal>

class TextMessage;
class TextMessageDao;

namespace storage_cache_impl {

// For every room asked about, the distinct authors of its messages, ascending.
class UserIdsByRoomIdCache
{
public:
    explicit UserIdsByRoomIdCache(TextMessageDao *wrapped);

    FlatSet<qint64> userIds(qint64 roomId);

    void onInserted(const TextMessage &textMessage);
    void onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage);
    void onDeleted(const TextMessage &textMessage);

    void dropRoom(qint64 roomId) { m_userIdsByRoomId.remove(roomId); }
    void clear() { m_userIdsByRoomId.clear(); }
    // The number of rooms held.
    qsizetype size() const { return m_userIdsByRoomId.size(); }

private:
    FlatSet<qint64> &held(qint64 roomId);

    TextMessageDao *m_wrapped;
    QHash<qint64, FlatSet<qint64>> m_userIdsByRoomId;
};

} // namespace storage_cache_impl

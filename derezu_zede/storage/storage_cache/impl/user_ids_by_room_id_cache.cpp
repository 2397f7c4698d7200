#include "user_ids_by_room_id_cache.h"

#include "text_message.h"
#include "text_message_dao.h"

namespace storage_cache_impl {

UserIdsByRoomIdCache::UserIdsByRoomIdCache(TextMessageDao *wrapped)
    : m_wrapped(wrapped)
{
}

FlatSet<qint64> &UserIdsByRoomIdCache::held(qint64 roomId)
{
    auto it = m_userIdsByRoomId.find(roomId);
    if (it == m_userIdsByRoomId.end())
        it = m_userIdsByRoomId.insert(roomId, m_wrapped->selectDistinctUserIdsByRoomId(roomId));
    return it.value();
}

FlatSet<qint64> UserIdsByRoomIdCache::userIds(qint64 roomId)
{
    return held(roomId);
}

void UserIdsByRoomIdCache::onInserted(const TextMessage &textMessage)
{
    // The row is already stored, so a room loaded here holds its author anyway.
    held(textMessage.roomId()).insert(textMessage.userId());
}

void UserIdsByRoomIdCache::onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage)
{
    if (newTextMessage.hasSameIds(oldTextMessage))
        return;
    m_userIdsByRoomId.remove(oldTextMessage.roomId());
    onInserted(newTextMessage);
}

void UserIdsByRoomIdCache::onDeleted(const TextMessage &textMessage)
{
    // The author may have had no other message in the room.
    m_userIdsByRoomId.remove(textMessage.roomId());
}

} // namespace storage_cache_impl

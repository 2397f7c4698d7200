#include "unread_text_messages_summary_cache.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "storage.h"
#include "text_message.h"
#include "text_message_dao.h"
#include "user_to_room_relation_dao.h"

#include <QDebug>

namespace storage_cache_impl {

UnreadTextMessagesSummaryCache::UnreadTextMessagesSummaryCache(TextMessageDao *wrapped, Storage *storageCache)
    : m_wrapped(wrapped)
    , m_storageCache(storageCache)
{
}

UnreadTextMessagesSummary UnreadTextMessagesSummaryCache::summary(qint64 userId)
{
    auto it = m_summaries.find(userId);
    if (it == m_summaries.end()) {
        // Stored only once the database has answered, so a failed load leaves the user absent.
        const UnreadTextMessagesSummary loaded = m_wrapped->selectUnreadTextMessagesSummaryByUserId(userId);
        it = m_summaries.insert(userId, loaded.unreadTextMessageIdsByRoomId());
        m_staleRooms.remove(userId);
        m_hidingRooms.remove(userId);
    }
    const auto stale = m_staleRooms.find(userId);
    if (stale != m_staleRooms.end()) {
        // A room leaves the set only once it is read, so a failed read leaves it to be read again.
        while (!stale->isEmpty()) {
            const qint64 roomId = *stale->cbegin();
            rereadRoom(it.value(), userId, roomId);
            // Read whole, the entry holds nothing hidden.
            const auto hiding = m_hidingRooms.find(userId);
            if (hiding != m_hidingRooms.end())
                hiding->remove(roomId);
            stale->erase(stale->cbegin());
        }
        m_staleRooms.erase(stale);
    }
    const auto hiding = m_hidingRooms.find(userId);
    if (hiding != m_hidingRooms.end()) {
        while (!hiding->isEmpty()) {
            const qint64 roomId = *hiding->cbegin();
            const auto room = it->find(roomId);
            if (room != it->end() && room->size() > kMostMessagesLookedUp) {
                rereadRoom(it.value(), userId, roomId);
            } else if (room != it->end()) {
                const TextMessageSet seen = m_wrapped->selectTextMessagesByTextMessageIds(room->values());
                FlatSet<qint64> unread;
                for (const TextMessage &textMessage : seen.textMessages())
                    unread.insert(textMessage.textMessageId());
                if (unread.isEmpty())
                    it->erase(room);
                else
                    *room = std::move(unread);
            }
            hiding->erase(hiding->cbegin());
        }
        m_hidingRooms.erase(hiding);
    }
    return UnreadTextMessagesSummary(userId, it.value());
}

void UnreadTextMessagesSummaryCache::rereadRoom(RoomMap &rooms, qint64 userId, qint64 roomId)
{
    FlatSet<qint64> unread = m_wrapped->selectUnreadTextMessageIdsByUserIdAndRoomId(userId, roomId);
    if (unread.isEmpty())
        rooms.remove(roomId);
    else
        rooms.insert(roomId, std::move(unread));
}

void UnreadTextMessagesSummaryCache::onRowsHidden(qint64 roomId)
{
    // Only an entry of the room can hold a hidden message; a member without one has nothing unread in it.
    for (auto it = m_summaries.cbegin(); it != m_summaries.cend(); ++it) {
        if (it->contains(roomId))
            m_hidingRooms[it.key()].insert(roomId);
    }
}

void UnreadTextMessagesSummaryCache::dropRoom(qint64 roomId)
{
    if (m_summaries.isEmpty())
        return;
    const FlatSet<qint64> members =
        m_storageCache->userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(roomId).userIds();
    for (const qint64 userId : members) {
        if (m_summaries.contains(userId))
            m_staleRooms[userId].insert(roomId);
    }
}

void UnreadTextMessagesSummaryCache::onInserted(const TextMessage &textMessage)
{
    if (m_summaries.isEmpty())
        return;
    const qint64 roomId = textMessage.roomId();
    const qint64 textMessageId = textMessage.textMessageId();
    const FlatSet<qint64> members =
        m_storageCache->userToRoomRelationDao()->selectUserToRoomRelationsByRoomId(roomId).userIds();
    const TextMessageReadTimestamps &readTimestamps = textMessage.properties().textMessageReadTimestamps();

    for (const qint64 userId : members) {
        const auto summary = m_summaries.find(userId);
        if (summary == m_summaries.end())
            continue;
        RoomMap &rooms = summary.value();
        if (!readTimestamps.contains(userId)) {
            rooms[roomId].insert(textMessageId);
            continue;
        }
        const auto room = rooms.find(roomId);
        if (room == rooms.end())
            continue;
        room->remove(textMessageId);
        if (room->isEmpty())
            rooms.erase(room);
    }
}

void UnreadTextMessagesSummaryCache::onDeleted(const TextMessage &textMessage)
{
    const qint64 roomId = textMessage.roomId();
    for (RoomMap &rooms : m_summaries) {
        const auto room = rooms.find(roomId);
        if (room == rooms.end())
            continue;
        room->remove(textMessage.textMessageId());
        if (room->isEmpty())
            rooms.erase(room);
    }
}

void UnreadTextMessagesSummaryCache::onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage)
{
    onDeleted(oldTextMessage);
    onInserted(newTextMessage);
}

void UnreadTextMessagesSummaryCache::onTextMessagesMarkedAsRead(qint64 userId, const FlatSet<qint64> &textMessageIds)
{
    const auto summary = m_summaries.find(userId);
    if (summary == m_summaries.end())
        return;
    RoomMap &rooms = summary.value();
    for (auto room = rooms.begin(); room != rooms.end();) {
        for (const qint64 id : textMessageIds) {
            if (room->isEmpty())
                break;
            room->remove(id);
        }
        if (room->isEmpty())
            room = rooms.erase(room);
        else
            ++room;
    }
}

void UnreadTextMessagesSummaryCache::onRoomMarkedAsRead(qint64 userId, qint64 roomId,
                                                        const FlatSet<qint64> &markedTextMessageIds)
{
    const auto summary = m_summaries.find(userId);
    if (summary == m_summaries.end())
        return;
    const auto room = summary->find(roomId);
    if (room == summary->end())
        return;
    for (const qint64 id : markedTextMessageIds)
        room->remove(id);
    if (room->isEmpty())
        summary->erase(room);
}

QByteArray UnreadTextMessagesSummaryCache::toByteArray() const
{
    ArgList args;
    for (auto it = m_summaries.cbegin(); it != m_summaries.cend(); ++it) {
        if (m_staleRooms.contains(it.key()) || m_hidingRooms.contains(it.key()))
            continue;
        args.appendByteArray(UnreadTextMessagesSummary(it.key(), it.value()).toByteArray());
    }
    return args.toByteArray();
}

bool UnreadTextMessagesSummaryCache::fromByteArray(const QByteArray &bytes)
{
    ArgReader reader(bytes);
    QHash<qint64, RoomMap> summaries;
    while (reader.hasNext()) {
        const UnreadTextMessagesSummary summary = UnreadTextMessagesSummary::fromByteArray(reader.readByteArray());
        if (summary.isNull())
            return false; // the decoder has said why
        RoomMap rooms = summary.unreadTextMessageIdsByRoomId();
        // The hooks never keep an empty room; neither does a restored summary.
        for (auto room = rooms.begin(); room != rooms.end();) {
            if (room->isEmpty())
                room = rooms.erase(room);
            else
                ++room;
        }
        summaries.insert(summary.userId(), std::move(rooms));
    }
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return false;
    }
    m_summaries = std::move(summaries);
    m_staleRooms.clear();
    m_hidingRooms.clear();
    return true;
}

} // namespace storage_cache_impl

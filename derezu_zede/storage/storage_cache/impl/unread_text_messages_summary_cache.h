#pragma once

#include "flat_set.h"
#include "unread_text_messages_summary.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QtGlobal>

class Storage;
class TextMessage;
class TextMessageDao;

namespace storage_cache_impl {

// For every user asked about, the ids of the messages in the user's rooms that the user has not read, by room.
// Kept current by the write hooks and the read marks without reading the message table again; a room never
// stays behind with an empty id set.
class UnreadTextMessagesSummaryCache
{
public:
    // storageCache: the caching storage, asked for the members of a room.
    UnreadTextMessagesSummaryCache(TextMessageDao *wrapped, Storage *storageCache);

    UnreadTextMessagesSummary summary(qint64 userId);

    void onInserted(const TextMessage &textMessage);
    void onUpdated(const TextMessage &newTextMessage, const TextMessage &oldTextMessage);
    void onDeleted(const TextMessage &textMessage);

    // After the user's read mark was stored on the messages.
    void onTextMessagesMarkedAsRead(qint64 userId, const FlatSet<qint64> &textMessageIds);
    // After the messages of the room that the user had not read were marked; markedTextMessageIds are those
    // whose mark was really stored (a message whose properties cannot be read keeps counting as unread).
    void onRoomMarkedAsRead(qint64 userId, qint64 roomId, const FlatSet<qint64> &markedTextMessageIds);
    // After the user joined or left a room: the summary no longer covers the user's rooms.
    void onMembershipChanged(qint64 userId)
    {
        m_summaries.remove(userId);
        m_staleRooms.remove(userId);
        m_hidingRooms.remove(userId);
    }
    // Which of the room's messages reads see has changed (a clearing, a rolled-back write): each member's entry of the
    // room is read again, for that room alone, when the member's summary is next asked for.
    void dropRoom(qint64 roomId);
    // Rows of the room were hidden (a clearing), and none shown: each held entry of the room keeps, when the member's
    // summary is next asked for, those of its messages that reads still see, looked up by id rather than by reading
    // the room again.
    void onRowsHidden(qint64 roomId);

    void clear()
    {
        m_summaries.clear();
        m_staleRooms.clear();
        m_hidingRooms.clear();
    }
    // The number of users held.
    qsizetype size() const { return m_summaries.size(); }

    // One ByteArray element per user, each an UnreadTextMessagesSummary in its byte form; a user with a room to read
    // or look at again is left out.
    QByteArray toByteArray() const;
    // Replaces the table only when every element reads; false (table unchanged) otherwise.
    bool fromByteArray(const QByteArray &bytes);

private:
    using RoomMap = QMap<qint64, FlatSet<qint64>>;
    // An entry with more messages than this, some of them hidden, is read again whole rather than looked up by id.
    static constexpr qsizetype kMostMessagesLookedUp = 1000;

    // The user's messages of the room not read, read again in place of the entry.
    void rereadRoom(RoomMap &rooms, qint64 userId, qint64 roomId);

    TextMessageDao *m_wrapped;
    Storage *m_storageCache;
    QHash<qint64, RoomMap> m_summaries;
    // Per user held, the rooms whose entries are to be read again.
    QHash<qint64, QSet<qint64>> m_staleRooms;
    // Per user held, the rooms whose entries may hold messages that reads no longer see.
    QHash<qint64, QSet<qint64>> m_hidingRooms;
};

} // namespace storage_cache_impl

#pragma once

#include "discussion_chart_cache.h"
#include "entity_id_to_last_modified_cache.h"
#include "entity_summary_checksum_cache.h"
#include "issue_chart_cache.h"
#include "text_message_dao.h"
#include "text_message_hash.h"
#include "turn_writes.h"
#include "unread_text_messages_summary_cache.h"
#include "user_ids_by_room_id_cache.h"

#include <QByteArray>
#include <QString>

#include <functional>

class Storage;

namespace storage_cache_impl {

// The caching TextMessageDao: answers single messages, the synchronisation maps and checksums of rooms, unread
// summaries, authors, discussion charts and issue charts from memory; every other query goes to the database as
// it is. Every write goes to the database first and is then applied to each cached answer; a write the database
// refuses or stores differently throws and leaves nothing cached that could disagree with the table.
class TextMessageCache : public ForwardingDao<TextMessageDao>
{
public:
    // storageCache: the caching storage, through which memberships and rooms are read. turnWrites: where the rooms
    // and readers that writes change are noted for a rollback. onRoomDropped: told of every room this cache drops, for
    // what other caches derived from the room's messages (their attachments).
    TextMessageCache(TextMessageDao *wrapped, Storage *storageCache, TurnWrites *turnWrites,
                     std::function<void(qint64 roomId)> onRoomDropped);
    ~TextMessageCache() override;

    void insertTextMessage(const TextMessage &textMessage) override;
    void updateTextMessage(const TextMessage &textMessage) override;
    void deleteTextMessageByTextMessageId(qint64 textMessageId) override;
    void deleteTextMessagesByUserId(qint64 userId) override;
    void deleteTextMessagesByRoomId(qint64 roomId) override;
    void deleteTextMessagesByRoomIdAndTextMessageIdRange(qint64 roomId, const EntityIdRange &range) override;
    TextMessage selectTextMessageByTextMessageId(qint64 textMessageId) override;
    IssueChart selectIssueChartByIssueFilter(const IssueFilter &filter) override;
    TextMessageSet selectTextMessagesByTextMessageIds(const QList<qint64> &textMessageIds) override;
    EntityIdToLastModifiedMap selectTextMessageIdToLastModifiedByRoomId(qint64 roomId) override;
    EntityIdToLastModifiedMap selectTextMessageIdToLastModifiedByRoomIdAndRange(qint64 roomId,
                                                                                const EntityIdRange &range) override;
    QByteArray selectTextMessagePagesChecksumByRoomId(qint64 roomId, int textMessagesPerPage) override;
    UnreadTextMessagesSummary selectUnreadTextMessagesSummaryByUserId(qint64 userId) override;
    void updateTextMessageProperties(const FlatSet<qint64> &textMessageIds, qint64 userId,
                                     qint64 readUtcMillis) override;
    FlatSet<qint64> markTextMessagesInRoomAsRead(qint64 roomId, qint64 userId, qint64 readUtcMillis) override;
    FlatSet<qint64> selectDistinctUserIdsByRoomId(qint64 roomId) override;
    DiscussionChart selectDiscussionChartRowsByRoomId(qint64 roomId) override;
    void insertChatHistoryClearing(qint64 roomId, const EntityIdRange &range) override;

    // The user joined or left a room.
    void onMembershipChanged(qint64 userId);
    // Drops what is held of the room's messages, and tells onRoomDropped: which of them reads see has changed.
    // onlyHidden: none was shown, some were hidden (a clearing).
    void dropRoom(qint64 roomId, bool onlyHidden = false);
    // Drops what is held of the user's read marks.
    void dropReader(qint64 userId);

    void clear();

    // The snapshot section: three ByteArray elements (unread summaries, discussion charts, summary checksums).
    QByteArray toByteArray() const;
    bool fromByteArray(const QByteArray &bytes);

    // The number of entries of each sub-cache's top-level table, as the debug text shows them.
    struct Sizes {
        qsizetype textMessages = 0;
        qsizetype idToLastModifiedRooms = 0;
        qsizetype unreadSummaryUsers = 0;
        qsizetype summaryChecksumRooms = 0;
        qsizetype authorRooms = 0;
        qsizetype discussionChartRooms = 0;
        qsizetype issueChartFilters = 0;

        friend bool operator==(const Sizes &, const Sizes &) = default;
    };
    Sizes sizes() const;

    QString toString() const;

private:
    // Calls visit on every sub-cache in the order of the write hooks.
    template <typename Visit>
    void forEachSubCache(Visit &&visit);
    // Runs one write hook on every sub-cache; a failure on the way empties them all, since some may have changed.
    template <typename Hook>
    void applyChange(Hook &&hook);
    // Empties every sub-cache when the table may have changed, and throws.
    [[noreturn]] void fail(const char *function, int line, const char *message, bool tableMayHaveChanged);

    TurnWrites *m_turnWrites;
    std::function<void(qint64 roomId)> m_onRoomDropped;
    TextMessageHash m_textMessageHash;
    EntityIdToLastModifiedCache m_textMessageIdToLastModifiedCache;
    UnreadTextMessagesSummaryCache m_unreadTextMessagesSummaryCache;
    EntitySummaryChecksumCache m_textMessageSummaryChecksumCache;
    UserIdsByRoomIdCache m_userIdsByRoomIdCache;
    DiscussionChartCache m_discussionChartCache;
    IssueChartCache m_issueChartCache;
};

} // namespace storage_cache_impl

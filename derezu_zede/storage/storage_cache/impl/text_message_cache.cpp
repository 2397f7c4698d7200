/*
 * Answers text message queries from seven sub-caches and passes writes to the wrapped DAO. A
 * single-message insert, update or delete changes the table first, notes the room in the shared
 * TurnWrites record and then runs the matching hook on the sub-caches, so each can adjust or drop
 * its own entries. Bulk deletions and history clearings drop what they may have touched, by room
 * or altogether. The notes tell the owner what to drop after a rollback, so a method that writes
 * the table must make one.
 */
#include "text_message_cache.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "data_layer_exception.h"
#include "to_string_builder.h"

#include <QDebug>

#include <tuple>
#include <type_traits>

namespace storage_cache_impl {

// The checksum cache gets its input from the id map cache rather than from the DAO, so a checksum
// is computed from the same map that selectTextMessageIdToLastModifiedByRoomId returns.
TextMessageCache::TextMessageCache(TextMessageDao *wrapped, Storage *storageCache, TurnWrites *turnWrites,
                                   std::function<void(qint64 roomId)> onRoomDropped)
    : ForwardingDao(wrapped)
    , m_turnWrites(turnWrites)
    , m_onRoomDropped(std::move(onRoomDropped))
    , m_textMessageHash(wrapped)
    , m_textMessageIdToLastModifiedCache(
          [wrapped](qint64 roomId) { return wrapped->selectTextMessageIdToLastModifiedByRoomId(roomId); })
    , m_unreadTextMessagesSummaryCache(wrapped, storageCache)
    , m_textMessageSummaryChecksumCache(
          [this](qint64 roomId) { return m_textMessageIdToLastModifiedCache.map(roomId); })
    , m_userIdsByRoomIdCache(wrapped)
    , m_discussionChartCache(wrapped)
    , m_issueChartCache(wrapped, storageCache)
{
}

TextMessageCache::~TextMessageCache() = default;

// Calls visit on the sub-caches one after another. They are of different types, so visit must be a
// generic callable that compiles for each of them. The id map comes before the checksum cache,
// which reads through it, so a checksum hook that asks for the map finds that map's own hook
// already run.
template <typename Visit>
void TextMessageCache::forEachSubCache(Visit &&visit)
{
    // The order of the write hooks; it differs from the member order in the second and third place.
    std::apply([&visit](auto &...subCache) { (visit(subCache), ...); },
               std::tie(m_textMessageHash, m_unreadTextMessagesSummaryCache, m_textMessageIdToLastModifiedCache,
                        m_textMessageSummaryChecksumCache, m_userIdsByRoomIdCache, m_discussionChartCache,
                        m_issueChartCache));
}

// Runs one hook on the sub-caches after a table write. If a hook throws, some sub-caches know the
// change and others do not, so all are emptied before the exception goes on to the caller.
template <typename Hook>
void TextMessageCache::applyChange(Hook &&hook)
{
    try {
        forEachSubCache(hook);
    } catch (...) {
        // A hook that reads the database (room members, a room's authors) failed half-way.
        clear();
        throw;
    }
}

// Throws on every path; function and line are the caller's, so the exception names the failed
// check. Pass true for tableMayHaveChanged once the write was sent: the table's state is then in
// doubt, so the sub-caches are emptied and a rollback will drop everything. Pass false for a check
// made before the write, which leaves the caches valid.
void TextMessageCache::fail(const char *function, int line, const char *message, bool tableMayHaveChanged)
{
    if (tableMayHaveChanged) {
        clear();
        m_turnWrites->addEverything();
    }
    throw DataLayerException::at(function, line, QLatin1String(message));
}

void TextMessageCache::insertTextMessage(const TextMessage &textMessage)
{
    if (!m_wrapped->selectTextMessageByTextMessageId(textMessage.textMessageId()).isNull()) {
        qCritical() << "TextMessage already exists in database.";
        fail("TextMessageCache::insertTextMessage", __LINE__, "TextMessage already exists in database.", false);
    }
    m_wrapped->insertTextMessage(textMessage);
    // Noted before the check and the hooks, so a rollback drops the room even if one of them
    // throws.
    m_turnWrites->addRoom(textMessage.roomId());
    // The row is read back and compared, so the hooks run just for a message the table really
    // holds.
    const TextMessage stored = m_wrapped->selectTextMessageByTextMessageId(textMessage.textMessageId());
    if (stored != textMessage) {
        qCritical() << "Could not insert TextMessage into database";
        fail("TextMessageCache::insertTextMessage", __LINE__, "Could not insert TextMessage into database", true);
    }
    applyChange([&textMessage](auto &subCache) { subCache.onInserted(textMessage); });
}

void TextMessageCache::updateTextMessage(const TextMessage &textMessage)
{
    // The old version must be read before the write: the hooks need both, for example to clear the
    // issue charts when a message stops being an issue.
    const TextMessage old = m_wrapped->selectTextMessageByTextMessageId(textMessage.textMessageId());
    if (old.isNull()) {
        qCritical() << "TextMessage not found in database.";
        fail("TextMessageCache::updateTextMessage", __LINE__, "TextMessage not found in database.", false);
    }
    m_wrapped->updateTextMessage(textMessage);
    // Both rooms are noted, as an update may carry another room id: a message going from room 4 to
    // room 9 touches what is derived from either.
    m_turnWrites->addRoom(old.roomId());
    m_turnWrites->addRoom(textMessage.roomId());
    const TextMessage stored = m_wrapped->selectTextMessageByTextMessageId(textMessage.textMessageId());
    if (stored != textMessage) {
        qCritical() << "Could not update TextMessage in database.";
        fail("TextMessageCache::updateTextMessage", __LINE__, "Could not update TextMessage in database.", true);
    }
    applyChange([&textMessage, &old](auto &subCache) { subCache.onUpdated(textMessage, old); });
}

void TextMessageCache::deleteTextMessageByTextMessageId(qint64 textMessageId)
{
    // Read before the deletion, since the hooks need the content, such as the type, of a row that
    // is then gone.
    const TextMessage textMessage = m_textMessageHash.textMessage(textMessageId);
    if (textMessage.isNull()) {
        qCritical() << "TextMessage not found in database.";
        fail("TextMessageCache::deleteTextMessageByTextMessageId", __LINE__, "TextMessage not found in database.",
             false);
    }
    m_wrapped->deleteTextMessageByTextMessageId(textMessageId);
    m_turnWrites->addRoom(textMessage.roomId());
    applyChange([&textMessage](auto &subCache) { subCache.onDeleted(textMessage); });
}

void TextMessageCache::deleteTextMessagesByUserId(qint64 userId)
{
    // A user's messages can lie in many rooms, which are not known here, so everything goes.
    // Clearing first means a deletion that throws leaves empty sub-caches, which fill again on
    // demand.
    clear();
    m_turnWrites->addEverything();
    m_wrapped->deleteTextMessagesByUserId(userId);
}

void TextMessageCache::deleteTextMessagesByRoomId(qint64 roomId)
{
    // Rows first, then the drop, so whatever is read again afterwards no longer includes them.
    // dropRoom also notes the room for a rollback.
    m_wrapped->deleteTextMessagesByRoomId(roomId);
    dropRoom(roomId);
}

void TextMessageCache::deleteTextMessagesByRoomIdAndTextMessageIdRange(qint64 roomId, const EntityIdRange &range)
{
    m_wrapped->deleteTextMessagesByRoomIdAndTextMessageIdRange(roomId, range);
    dropRoom(roomId);
}

TextMessage TextMessageCache::selectTextMessageByTextMessageId(qint64 textMessageId)
{
    return m_textMessageHash.textMessage(textMessageId);
}

IssueChart TextMessageCache::selectIssueChartByIssueFilter(const IssueFilter &filter)
{
    return m_issueChartCache.issueChart(filter);
}

TextMessageSet TextMessageCache::selectTextMessagesByTextMessageIds(const QList<qint64> &textMessageIds)
{
    return m_textMessageHash.textMessages(textMessageIds);
}

EntityIdToLastModifiedMap TextMessageCache::selectTextMessageIdToLastModifiedByRoomId(qint64 roomId)
{
    return m_textMessageIdToLastModifiedCache.map(roomId);
}

EntityIdToLastModifiedMap
TextMessageCache::selectTextMessageIdToLastModifiedByRoomIdAndRange(qint64 roomId, const EntityIdRange &range)
{
    return m_textMessageIdToLastModifiedCache.subMap(roomId, range);
}

QByteArray TextMessageCache::selectTextMessagePagesChecksumByRoomId(qint64 roomId, int textMessagesPerPage)
{
    return m_textMessageSummaryChecksumCache.checksum(roomId, qint64(textMessagesPerPage));
}

UnreadTextMessagesSummary TextMessageCache::selectUnreadTextMessagesSummaryByUserId(qint64 userId)
{
    return m_unreadTextMessagesSummaryCache.summary(userId);
}

void TextMessageCache::updateTextMessageProperties(const FlatSet<qint64> &textMessageIds, qint64 userId,
                                                   qint64 readUtcMillis)
{
    m_wrapped->updateTextMessageProperties(textMessageIds, userId, readUtcMillis);
    // The ids may span rooms that are not known here, so the reader is noted instead; a rollback
    // then calls dropReader for this user.
    m_turnWrites->addReader(userId);
    // The held messages carry the read marks; the maps, checksums and charts do not.
    m_textMessageHash.clear();
    m_unreadTextMessagesSummaryCache.onTextMessagesMarkedAsRead(userId, textMessageIds);
}

FlatSet<qint64> TextMessageCache::markTextMessagesInRoomAsRead(qint64 roomId, qint64 userId, qint64 readUtcMillis)
{
    FlatSet<qint64> marked = m_wrapped->markTextMessagesInRoomAsRead(roomId, userId, readUtcMillis);
    m_turnWrites->addRoom(roomId);
    // The marks changed on this room's messages only.
    m_textMessageHash.dropRoom(roomId);
    m_unreadTextMessagesSummaryCache.onRoomMarkedAsRead(userId, roomId, marked);
    return marked;
}

FlatSet<qint64> TextMessageCache::selectDistinctUserIdsByRoomId(qint64 roomId)
{
    return m_userIdsByRoomIdCache.userIds(roomId);
}

DiscussionChart TextMessageCache::selectDiscussionChartRowsByRoomId(qint64 roomId)
{
    return m_discussionChartCache.discussionChart(roomId);
}

void TextMessageCache::insertChatHistoryClearing(qint64 roomId, const EntityIdRange &range)
{
    // From here on reads leave the range's messages out; what was derived from them goes, and only that.
    m_wrapped->insertChatHistoryClearing(roomId, range);
    dropRoom(roomId, true);
}

void TextMessageCache::onMembershipChanged(qint64 userId)
{
    m_unreadTextMessagesSummaryCache.onMembershipChanged(userId);
}

// Forgets what the sub-caches hold on the room, notes it for a rollback and tells the owner. With
// onlyHidden, used after a history clearing, the unread summaries get onRowsHidden instead of
// dropRoom.
void TextMessageCache::dropRoom(qint64 roomId, bool onlyHidden)
{
    m_turnWrites->addRoom(roomId);
    forEachSubCache([roomId, onlyHidden](auto &subCache) {
        // Rows that only went out of sight leave the unread messages reads still see as they were.
        if constexpr (std::is_same_v<std::decay_t<decltype(subCache)>, UnreadTextMessagesSummaryCache>) {
            if (onlyHidden) {
                subCache.onRowsHidden(roomId);
                return;
            }
        }
        subCache.dropRoom(roomId);
    });
    // The callback may be empty; StorageCacheImpl uses it to drop the room's attachments.
    if (m_onRoomDropped)
        m_onRoomDropped(roomId);
}

void TextMessageCache::dropReader(qint64 userId)
{
    // The held messages carry every reader's marks.
    m_textMessageHash.clear();
    m_unreadTextMessagesSummaryCache.onMembershipChanged(userId);
}

// Unlike dropRoom, this neither notes anything for a rollback nor calls the room callback, so a
// caller that changes the table must add the note itself, as fail does.
void TextMessageCache::clear()
{
    forEachSubCache([](auto &subCache) { subCache.clear(); });
}

QByteArray TextMessageCache::toByteArray() const
{
    ArgList args;
    // The three sections are read back in this order by fromByteArray. The messages, id maps,
    // author ids and issue charts are not saved and are read anew after a restart.
    args.appendByteArray(m_unreadTextMessagesSummaryCache.toByteArray());
    args.appendByteArray(m_discussionChartCache.toByteArray());
    args.appendByteArray(m_textMessageSummaryChecksumCache.toByteArray());
    return args.toByteArray();
}

// Stops at the first section that fails, with the earlier ones already restored; the caller must
// then clear the caches, as StorageCacheImpl::fromByteArray does.
bool TextMessageCache::fromByteArray(const QByteArray &bytes)
{
    ArgReader reader(bytes);
    if (!m_unreadTextMessagesSummaryCache.fromByteArray(reader.readByteArray()))
        return false;
    if (!m_discussionChartCache.fromByteArray(reader.readByteArray()))
        return false;
    if (!m_textMessageSummaryChecksumCache.fromByteArray(reader.readByteArray()))
        return false;
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return false;
    }
    return true;
}

TextMessageCache::Sizes TextMessageCache::sizes() const
{
    return Sizes{m_textMessageHash.size(),
                 m_textMessageIdToLastModifiedCache.size(),
                 m_unreadTextMessagesSummaryCache.size(),
                 m_textMessageSummaryChecksumCache.size(),
                 m_userIdsByRoomIdCache.size(),
                 m_discussionChartCache.size(),
                 m_issueChartCache.size()};
}

QString TextMessageCache::toString() const
{
    const Sizes held = sizes();
    ToStringBuilder builder(QStringLiteral("TextMessageCache"));
    builder.add(QStringLiteral("m_textMessageHash.size()"), QString::number(held.textMessages));
    builder.add(QStringLiteral("m_textMessageIdToLastModifiedCache.size()"),
                QString::number(held.idToLastModifiedRooms));
    builder.add(QStringLiteral("m_unreadTextMessagesSummaryCache.size()"), QString::number(held.unreadSummaryUsers));
    builder.add(QStringLiteral("m_textMessageSummaryChecksumCache.size()"), QString::number(held.summaryChecksumRooms));
    builder.add(QStringLiteral("m_userIdsByRoomIdCache.size()"), QString::number(held.authorRooms));
    builder.add(QStringLiteral("m_discussionChartCache.size()"), QString::number(held.discussionChartRooms));
    builder.add(QStringLiteral("m_issueChartCache.size()"), QString::number(held.issueChartFilters));
    return builder.toString();
}

} // namespace storage_cache_impl

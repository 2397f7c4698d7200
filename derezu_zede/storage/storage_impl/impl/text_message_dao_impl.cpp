#include "text_message_dao_impl.h"

#include "arg_map.h"
#include "dao_context.h"
#include "dao_util.h"
#include "data_layer_exception.h"
#include "sqlite_statement_cursor.h"
#include "storage_schema.h"

#include <QDebug>

#include <algorithm>
#include <limits>
#include <optional>

namespace storage_impl {

namespace {
// The condition that a row of TEXT_MESSAGE is not hidden by a stored clearing of its room's history, judged by its
// key. It names the table TEXT_MESSAGE of the innermost query it stands in.
#define TESMAR_NOT_CLEARED TESMAR_KEY_NOT_CLEARED("TEXT_MESSAGE.ROOM_ID")
// A read with the condition, and the same read without it.
#define TESMAR_CLEARABLE(head, tail) TESMAR_CLEARABLE_WITH(TESMAR_NOT_CLEARED, head, tail)

const char kCreateClearingTable[] =
    "CREATE TABLE IF NOT EXISTS CHAT_HISTORY_CLEARING (ROOM_ID INTEGER NOT NULL, FIRST_TEXT_MESSAGE_ID INTEGER NOT "
    "NULL, LAST_TEXT_MESSAGE_ID INTEGER NOT NULL, PRIMARY KEY (ROOM_ID, FIRST_TEXT_MESSAGE_ID, LAST_TEXT_MESSAGE_ID))";
const char kInsertClearing[] = "INSERT OR IGNORE INTO CHAT_HISTORY_CLEARING (ROOM_ID, FIRST_TEXT_MESSAGE_ID, "
                               "LAST_TEXT_MESSAGE_ID) VALUES (?, ?, ?)";
const char kSelectClearings[] = "SELECT ROOM_ID, FIRST_TEXT_MESSAGE_ID, LAST_TEXT_MESSAGE_ID FROM "
                                "CHAT_HISTORY_CLEARING ORDER BY ROOM_ID, FIRST_TEXT_MESSAGE_ID, LAST_TEXT_MESSAGE_ID";
const char kDeleteClearing[] = "DELETE FROM CHAT_HISTORY_CLEARING WHERE ROOM_ID = ? AND FIRST_TEXT_MESSAGE_ID = ? "
                               "AND LAST_TEXT_MESSAGE_ID = ?";
// The room's clearing that starts last before an id, and those that start within [first, last]: with the room's
// clearings apart from each other, the only ones a new range can overlap or touch.
const char kSelectClearingStartingBefore[] =
    "SELECT FIRST_TEXT_MESSAGE_ID, LAST_TEXT_MESSAGE_ID FROM CHAT_HISTORY_CLEARING WHERE ROOM_ID = ? AND "
    "FIRST_TEXT_MESSAGE_ID < ? ORDER BY FIRST_TEXT_MESSAGE_ID DESC LIMIT 1";
const char kSelectClearingsStartingWithin[] =
    "SELECT FIRST_TEXT_MESSAGE_ID, LAST_TEXT_MESSAGE_ID FROM CHAT_HISTORY_CLEARING WHERE ROOM_ID = ? AND "
    "FIRST_TEXT_MESSAGE_ID >= ? AND FIRST_TEXT_MESSAGE_ID <= ? ORDER BY FIRST_TEXT_MESSAGE_ID ASC";
// The first clearing of the first room after an id that has one.
const char kSelectNextClearing[] =
    "SELECT ROOM_ID, FIRST_TEXT_MESSAGE_ID, LAST_TEXT_MESSAGE_ID FROM CHAT_HISTORY_CLEARING WHERE ROOM_ID > ? ORDER BY "
    "ROOM_ID, FIRST_TEXT_MESSAGE_ID, LAST_TEXT_MESSAGE_ID LIMIT 1";
// The top-level messages of the range by the room's index, then the discussion messages under them by the index of
// room and parent: a batch visits the room's rows of the range and the hidden rows, never every later message of
// the database as a search by the key itself would.
const char kSelectCleared[] =
    "SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE INDEXED BY IDX_TEXT_MESSAGE_ROOM_ID WHERE ROOM_ID = ? AND "
    "TEXT_MESSAGE_ID BETWEEN ? AND ? AND PARENT_TEXT_MESSAGE_ID <= 0 UNION ALL SELECT TEXT_MESSAGE_ID FROM "
    "TEXT_MESSAGE WHERE ROOM_ID = ? AND PARENT_TEXT_MESSAGE_ID > 0 AND PARENT_TEXT_MESSAGE_ID BETWEEN ? AND ? LIMIT ?";

const char kInsert[] =
    "INSERT INTO TEXT_MESSAGE (TEXT_MESSAGE_ID, USER_ID, ROOM_ID, PARENT_TEXT_MESSAGE_ID, TEXT_MESSAGE_TYPE, "
    "TEXT_MARKUP_TYPE, TEXT_MESSAGE_TEXT, PROPERTIES, CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?)";
const char kUpdate[] =
    "UPDATE TEXT_MESSAGE SET USER_ID = ?, ROOM_ID = ?, PARENT_TEXT_MESSAGE_ID = ?, TEXT_MESSAGE_TYPE = ?, "
    "TEXT_MARKUP_TYPE = ?, TEXT_MESSAGE_TEXT = ?, PROPERTIES = ?, CREATED_UTC_MILLIS = ?, LAST_MODIFIED_UTC_MILLIS = ? "
    "WHERE TEXT_MESSAGE_ID = ?";
const char kDeleteById[] = "DELETE FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID = ?";
const char kDeleteByUserId[] = "DELETE FROM TEXT_MESSAGE WHERE USER_ID = ?";
const char kDeleteByRoomId[] = "DELETE FROM TEXT_MESSAGE WHERE ROOM_ID = ?";
const char kDeleteByRoomIdAndRange[] =
    "DELETE FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND TEXT_MESSAGE_ID >= ? AND TEXT_MESSAGE_ID <= ?";
const ClearableQuery kSelectById = TESMAR_CLEARABLE("SELECT * FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID = ? AND", "");
const ClearableQuery kSelectLatestByUserIdAndRoomId = TESMAR_CLEARABLE(
    "SELECT * FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID = (SELECT MAX(TEXT_MESSAGE_ID) FROM TEXT_MESSAGE WHERE "
    "USER_ID = ? AND ROOM_ID = ? AND",
    ")");
const ClearableQuery kSelectLatestTopLevelByRoomId =
    TESMAR_CLEARABLE("SELECT * FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND +PARENT_TEXT_MESSAGE_ID < 1 AND",
                     "ORDER BY TEXT_MESSAGE_ID DESC LIMIT 1");
const ClearableQuery kSelectAllIds =
    TESMAR_CLEARABLE("SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE", "ORDER BY TEXT_MESSAGE_ID ASC");
const ClearableQuery kSelectIdsByUserId =
    TESMAR_CLEARABLE("SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE USER_ID = ? AND", "ORDER BY TEXT_MESSAGE_ID ASC");
const ClearableQuery kSelectIdsByUserIdAndRoomId = TESMAR_CLEARABLE(
    "SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE USER_ID = ? AND ROOM_ID = ? AND", "ORDER BY TEXT_MESSAGE_ID ASC");
const ClearableQuery kSelectIdToLastModified =
    TESMAR_CLEARABLE("SELECT TEXT_MESSAGE_ID, LAST_MODIFIED_UTC_MILLIS FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND",
                     "ORDER BY TEXT_MESSAGE_ID DESC");
const ClearableQuery kSelectIdToLastModifiedInRange = TESMAR_CLEARABLE(
    "SELECT TEXT_MESSAGE_ID, LAST_MODIFIED_UTC_MILLIS FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND ? <= TEXT_MESSAGE_ID "
    "AND TEXT_MESSAGE_ID <= ? AND",
    "ORDER BY TEXT_MESSAGE_ID ASC");
const ClearableQuery kSelectAfter =
    TESMAR_CLEARABLE("SELECT * FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND TEXT_MESSAGE_ID > ? AND",
                     "ORDER BY TEXT_MESSAGE_ID DESC LIMIT ?");
const ClearableQuery kSelectBetween =
    TESMAR_CLEARABLE("SELECT * FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND TEXT_MESSAGE_ID > ? AND TEXT_MESSAGE_ID < ? AND",
                     "ORDER BY TEXT_MESSAGE_ID DESC LIMIT ?");
const ClearableQuery kSelectDiscussionBefore = TESMAR_CLEARABLE(
    "SELECT * FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID < ? AND ROOM_ID = ? AND PARENT_TEXT_MESSAGE_ID = ? AND",
    "ORDER BY TEXT_MESSAGE_ID DESC LIMIT ?");
const ClearableQuery kSelectDiscussionAfter = TESMAR_CLEARABLE(
    "SELECT * FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID > ? AND ROOM_ID = ? AND PARENT_TEXT_MESSAGE_ID = ? AND",
    "ORDER BY TEXT_MESSAGE_ID ASC LIMIT ?");
const ClearableQuery kSelectUnreadCandidates = TESMAR_CLEARABLE(
    "SELECT TEXT_MESSAGE_ID, ROOM_ID, PROPERTIES FROM TEXT_MESSAGE WHERE ROOM_ID IN (SELECT ROOM_ID FROM "
    "USER_TO_ROOM_RELATION WHERE USER_ID = ?) AND",
    "ORDER BY TEXT_MESSAGE_ID ASC");
const ClearableQuery kSelectProperties =
    TESMAR_CLEARABLE("SELECT PROPERTIES FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID = ? AND", "");
const char kUpdateProperties[] = "UPDATE TEXT_MESSAGE SET PROPERTIES = ? WHERE TEXT_MESSAGE_ID = ?";
const ClearableQuery kSelectRoomProperties = TESMAR_CLEARABLE(
    "SELECT TEXT_MESSAGE_ID, PROPERTIES FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND", "ORDER BY TEXT_MESSAGE_ID ASC");
const ClearableQuery kSelectDistinctUserIds =
    TESMAR_CLEARABLE("SELECT DISTINCT USER_ID FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND", "ORDER BY USER_ID ASC");
const ClearableQuery kSelectDiscussionChartRows = TESMAR_CLEARABLE(
    "SELECT TEXT_MESSAGE_ID, PARENT_TEXT_MESSAGE_ID, CREATED_UTC_MILLIS FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND",
    "ORDER BY TEXT_MESSAGE_ID ASC");
const ClearableQuery kSelectCount = TESMAR_CLEARABLE("SELECT COUNT (*) FROM TEXT_MESSAGE WHERE", "");
// The two ways to a bound of a clearing's window, each read up to a cap: the room's top-level messages in id order
// from the room's oldest (or newest) one, whose creation times are then looked at; and, by the index of room and
// creation time, those created from the window's start on (or before its end), whose lowest (or highest) id is the
// bound once all of them are read.
const ClearableQuery kSelectTopLevelOldestFirst =
    TESMAR_CLEARABLE("SELECT TEXT_MESSAGE_ID, CREATED_UTC_MILLIS FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND "
                     "PARENT_TEXT_MESSAGE_ID = 0 AND",
                     "ORDER BY TEXT_MESSAGE_ID ASC LIMIT ?");
const ClearableQuery kSelectTopLevelNewestFirst =
    TESMAR_CLEARABLE("SELECT TEXT_MESSAGE_ID, CREATED_UTC_MILLIS FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND "
                     "PARENT_TEXT_MESSAGE_ID = 0 AND",
                     "ORDER BY TEXT_MESSAGE_ID DESC LIMIT ?");
#define TESMAR_TOP_LEVEL_BY_CREATION_HEAD                                                                              \
    "SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE INDEXED BY IDX_TEXT_MESSAGE_ROOM_ID_CREATED_UTC_MILLIS WHERE ROOM_ID = " \
    "? AND PARENT_TEXT_MESSAGE_ID = 0 AND "
const ClearableQuery kSelectTopLevelCreatedFrom =
    TESMAR_CLEARABLE(TESMAR_TOP_LEVEL_BY_CREATION_HEAD "CREATED_UTC_MILLIS >= ? AND", "LIMIT ?");
const ClearableQuery kSelectTopLevelCreatedBefore =
    TESMAR_CLEARABLE(TESMAR_TOP_LEVEL_BY_CREATION_HEAD "CREATED_UTC_MILLIS < ? AND", "LIMIT ?");

// The pieces of a page read in a room with a pending clearing, each within [from, to]: outside the clearings' ranges
// by the room's index, as any page; inside a range only the discussion messages under a message outside it can be
// visible, and they are read by the index of room and parent, so the page never steps over the hidden rows that the
// batches have not deleted yet.
const char kSelectSpanNewestFirst[] =
    "SELECT * FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND TEXT_MESSAGE_ID >= ? AND TEXT_MESSAGE_ID <= ? "
    "AND" TESMAR_NOT_CLEARED "ORDER BY TEXT_MESSAGE_ID DESC LIMIT ?";
const char kSelectLevelSpanNewestFirst[] =
    "SELECT * FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND PARENT_TEXT_MESSAGE_ID = 0 AND TEXT_MESSAGE_ID >= ? "
    "AND TEXT_MESSAGE_ID <= ? AND" TESMAR_NOT_CLEARED "ORDER BY TEXT_MESSAGE_ID DESC LIMIT ?";
const char kSelectLevelSpanOldestFirst[] =
    "SELECT * FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND PARENT_TEXT_MESSAGE_ID = 0 AND TEXT_MESSAGE_ID >= ? "
    "AND TEXT_MESSAGE_ID <= ? AND" TESMAR_NOT_CLEARED "ORDER BY TEXT_MESSAGE_ID ASC LIMIT ?";
// Binds: room, range's first key, span's first and last id; room, range's last key, span's first and last id; limit.
#define TESMAR_VISIBLE_IN_RANGE_HEAD                                                                                   \
    "SELECT * FROM TEXT_MESSAGE INDEXED BY IDX_TEXT_MESSAGE_ROOM_ID_PARENT_TEXT_MESSAGE_ID WHERE ROOM_ID = ? AND "
#define TESMAR_VISIBLE_IN_RANGE_TAIL " AND TEXT_MESSAGE_ID >= ? AND TEXT_MESSAGE_ID <= ? AND" TESMAR_NOT_CLEARED
const char kSelectVisibleInRangeNewestFirst[] = TESMAR_VISIBLE_IN_RANGE_HEAD
    "PARENT_TEXT_MESSAGE_ID > 0 AND PARENT_TEXT_MESSAGE_ID < ?" TESMAR_VISIBLE_IN_RANGE_TAIL
    "UNION ALL " TESMAR_VISIBLE_IN_RANGE_HEAD "PARENT_TEXT_MESSAGE_ID > ?" TESMAR_VISIBLE_IN_RANGE_TAIL
    "ORDER BY TEXT_MESSAGE_ID DESC LIMIT ?";

// The same pieces of a room's ids and modification times, in id order.
const char kSelectIdToLastModifiedSpan[] =
    "SELECT TEXT_MESSAGE_ID, LAST_MODIFIED_UTC_MILLIS FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND TEXT_MESSAGE_ID >= ? AND "
    "TEXT_MESSAGE_ID <= ? AND" TESMAR_NOT_CLEARED "ORDER BY TEXT_MESSAGE_ID ASC";
#define TESMAR_ID_TO_LAST_MODIFIED_IN_RANGE_HEAD                                                                       \
    "SELECT TEXT_MESSAGE_ID, LAST_MODIFIED_UTC_MILLIS FROM TEXT_MESSAGE INDEXED BY "                                   \
    "IDX_TEXT_MESSAGE_ROOM_ID_PARENT_TEXT_MESSAGE_ID WHERE ROOM_ID = ? AND "
const char kSelectIdToLastModifiedVisibleInRange[] = TESMAR_ID_TO_LAST_MODIFIED_IN_RANGE_HEAD
    "PARENT_TEXT_MESSAGE_ID > 0 AND PARENT_TEXT_MESSAGE_ID < ?" TESMAR_VISIBLE_IN_RANGE_TAIL
    "UNION ALL " TESMAR_ID_TO_LAST_MODIFIED_IN_RANGE_HEAD "PARENT_TEXT_MESSAGE_ID > ?" TESMAR_VISIBLE_IN_RANGE_TAIL
    "ORDER BY TEXT_MESSAGE_ID ASC";

// What each way of reading a range's piece visits, counted up to a cap: the room's rows in the piece, and the
// discussion rows under messages before and after the range wherever they lie in the room.
const char kCountSpanRows[] =
    "SELECT COUNT(*) FROM (SELECT 1 FROM TEXT_MESSAGE INDEXED BY IDX_TEXT_MESSAGE_ROOM_ID WHERE ROOM_ID = ? AND "
    "TEXT_MESSAGE_ID >= ? AND TEXT_MESSAGE_ID <= ? LIMIT ?)";
const char kCountByParent[] =
    "SELECT COUNT(*) FROM (SELECT 1 FROM TEXT_MESSAGE INDEXED BY IDX_TEXT_MESSAGE_ROOM_ID_PARENT_TEXT_MESSAGE_ID "
    "WHERE ROOM_ID = ? AND PARENT_TEXT_MESSAGE_ID > 0 AND PARENT_TEXT_MESSAGE_ID < ? UNION ALL SELECT 1 FROM "
    "TEXT_MESSAGE INDEXED BY IDX_TEXT_MESSAGE_ROOM_ID_PARENT_TEXT_MESSAGE_ID WHERE ROOM_ID = ? AND "
    "PARENT_TEXT_MESSAGE_ID > ? LIMIT ?)";

// The same pieces of a room's ids and properties (its read marks), in id order.
const char kSelectPropertiesSpan[] =
    "SELECT TEXT_MESSAGE_ID, PROPERTIES FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND TEXT_MESSAGE_ID >= ? AND "
    "TEXT_MESSAGE_ID <= ? AND" TESMAR_NOT_CLEARED "ORDER BY TEXT_MESSAGE_ID ASC";
#define TESMAR_PROPERTIES_IN_RANGE_HEAD                                                                                \
    "SELECT TEXT_MESSAGE_ID, PROPERTIES FROM TEXT_MESSAGE INDEXED BY IDX_TEXT_MESSAGE_ROOM_ID_PARENT_TEXT_MESSAGE_ID " \
    "WHERE ROOM_ID = ? AND "
const char kSelectPropertiesVisibleInRange[] = TESMAR_PROPERTIES_IN_RANGE_HEAD
    "PARENT_TEXT_MESSAGE_ID > 0 AND PARENT_TEXT_MESSAGE_ID < ?" TESMAR_VISIBLE_IN_RANGE_TAIL
    "UNION ALL " TESMAR_PROPERTIES_IN_RANGE_HEAD "PARENT_TEXT_MESSAGE_ID > ?" TESMAR_VISIBLE_IN_RANGE_TAIL
    "ORDER BY TEXT_MESSAGE_ID ASC";

// The newest top-level message of a piece outside every range of the room's pending clearings, where no top-level
// message is hidden.
const char kSelectLatestTopLevelInSpan[] =
    "SELECT * FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND +PARENT_TEXT_MESSAGE_ID < 1 AND TEXT_MESSAGE_ID >= ? AND "
    "TEXT_MESSAGE_ID <= ? ORDER BY TEXT_MESSAGE_ID DESC LIMIT 1";

// The same pieces of the rows of a room's discussion chart, in id order.
const char kSelectChartSpan[] =
    "SELECT TEXT_MESSAGE_ID, PARENT_TEXT_MESSAGE_ID, CREATED_UTC_MILLIS FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND "
    "TEXT_MESSAGE_ID >= ? AND TEXT_MESSAGE_ID <= ? AND" TESMAR_NOT_CLEARED "ORDER BY TEXT_MESSAGE_ID ASC";
#define TESMAR_CHART_IN_RANGE_HEAD                                                                                     \
    "SELECT TEXT_MESSAGE_ID, PARENT_TEXT_MESSAGE_ID, CREATED_UTC_MILLIS FROM TEXT_MESSAGE INDEXED BY "                 \
    "IDX_TEXT_MESSAGE_ROOM_ID_PARENT_TEXT_MESSAGE_ID WHERE ROOM_ID = ? AND "
const char kSelectChartVisibleInRange[] =
    TESMAR_CHART_IN_RANGE_HEAD "PARENT_TEXT_MESSAGE_ID > 0 AND PARENT_TEXT_MESSAGE_ID < ?" TESMAR_VISIBLE_IN_RANGE_TAIL
                               "UNION ALL " TESMAR_CHART_IN_RANGE_HEAD
                               "PARENT_TEXT_MESSAGE_ID > ?" TESMAR_VISIBLE_IN_RANGE_TAIL "ORDER BY TEXT_MESSAGE_ID ASC";

// A stretch of a page's ids, [first, last], and the clearing's range it lies in, if any.
struct PageSpan {
    qint64 first;
    qint64 last;
    bool inRange = false;
    qint64 rangeFirst = 0;
    qint64 rangeLast = 0;
};

// The bounds of a piece's read: the room and the piece's ids; read by parent inside a range, also the range around it,
// which the parents of the piece's visible rows lie outside of.
void bindSpan(SQLiteStatementCursor &cursor, qint64 roomId, const PageSpan &span, bool byParentInRange)
{
    cursor.bindNextInt64(roomId);
    if (byParentInRange)
        cursor.bindNextInt64(span.rangeFirst);
    cursor.bindNextInt64(span.first);
    cursor.bindNextInt64(span.last);
    if (byParentInRange) {
        cursor.bindNextInt64(roomId);
        cursor.bindNextInt64(span.rangeLast);
        cursor.bindNextInt64(span.first);
        cursor.bindNextInt64(span.last);
    }
}

// [from, to] cut at the bounds of the ranges (lowest first, apart from each other), in the order a page reads it.
QList<PageSpan> pageSpans(const QList<std::pair<qint64, qint64>> &ranges, qint64 from, qint64 to, bool newestFirst)
{
    QList<PageSpan> spans;
    qint64 next = from;
    bool isDone = from > to;
    for (const auto &[first, last] : ranges) {
        if (isDone || first > to)
            break;
        if (last < next)
            continue;
        if (first > next)
            spans.append({next, first - 1});
        spans.append({std::max(next, first), std::min(to, last), true, first, last});
        if (last >= to)
            isDone = true;
        else
            next = last + 1;
    }
    if (!isDone)
        spans.append({next, to});
    if (newestFirst)
        std::reverse(spans.begin(), spans.end());
    return spans;
}

// Whether a range ending at lowLast and one starting at highFirst (not before the first's start) overlap or touch.
bool rangesJoin(qint64 lowLast, qint64 highFirst)
{
    return highFirst <= lowLast || (lowLast < std::numeric_limits<qint64>::max() && lowLast + 1 == highFirst);
}

// The key of the read marks in the properties record of a text message.
constexpr qint16 kReadTimestampsKey = 3;

void bindTextMessageFields(SQLiteStatementCursor &cursor, const TextMessage &textMessage)
{
    cursor.bindNextInt64(textMessage.userId());
    cursor.bindNextInt64(textMessage.roomId());
    cursor.bindNextInt64(textMessage.parentTextMessageId());
    cursor.bindNextInt(textMessage.textMessageType().toInt());
    cursor.bindNextInt(textMessage.textMarkupType().toInt());
    // The text is stored as a blob of its UTF-8 bytes.
    cursor.bindNextByteArray(textMessage.text().toUtf8());
    cursor.bindNextByteArray(textMessage.properties().toByteArray());
    cursor.bindNextInt64(textMessage.createdUtcMillis());
    cursor.bindNextInt64(textMessage.lastModifiedUtcMillis());
}

// Sets of many ids are collected as lists and built once: inserting ids one by one into a sorted set moves its
// tail for every id that does not belong at the end.
template <template <typename, typename> class Map, typename Key>
Map<Key, FlatSet<qint64>> toIdSets(const Map<Key, QList<qint64>> &idLists)
{
    Map<Key, FlatSet<qint64>> idSets;
    for (auto it = idLists.cbegin(); it != idLists.cend(); ++it)
        idSets.insert(it.key(), FlatSet<qint64>(it.value()));
    return idSets;
}

// The condition for a read built at run time (after a condition of its own), nothing while no clearing is pending.
QString notClearedCondition(DaoContext *context)
{
    return context->pendingClearings().isEmpty() ? QStringLiteral(" ") : QStringLiteral(" AND" TESMAR_NOT_CLEARED);
}

// The ranges of the room's pending clearings that a read in pieces is cut at. A range of a few ids holds no more of
// the room's rows than it has ids, and the pieces' hiding condition steps over them for less than a piece read
// apart costs: a member who posts and clears in a loop leaves thousands of ranges of a message each, and a read cut
// at each of them would cost a few statements per range.
QList<std::pair<qint64, qint64>> rangesToReadAround(DaoContext *context, qint64 roomId)
{
    constexpr qint64 kStepOverIds = 64;
    QList<std::pair<qint64, qint64>> ranges = context->pendingClearings().rangesOfRoom(roomId);
    // first <= last: the difference taken unsigned is exact whatever the ids.
    ranges.removeIf([](const std::pair<qint64, qint64> &range) {
        return quint64(range.second) - quint64(range.first) < quint64(kStepOverIds);
    });
    return ranges;
}

// Whether a piece of a clearing's range is read more cheaply row by row than by the parents outside the range.
bool isSpanTheCheaperRead(DaoContext *context, qint64 roomId, const PageSpan &span)
{
    // Both counted up to a cap that grows until one of them stays under it: the count costs no more than a few
    // times the cheaper read.
    const auto countUpTo = [context](const char *sql, const QList<qint64> &binds, qint64 cap) {
        SQLiteStatementCursor cursor(context->statement(sql));
        for (const qint64 bind : binds)
            cursor.bindNextInt64(bind);
        cursor.bindNextInt64(cap);
        return cursor.nextRow() ? cursor.readNextInt64() : 0;
    };
    for (qint64 cap = 256;; cap *= 4) {
        if (countUpTo(kCountSpanRows, {roomId, span.first, span.last}, cap) < cap)
            return true;
        if (countUpTo(kCountByParent, {roomId, span.rangeFirst, roomId, span.rangeLast}, cap) < cap)
            return false;
    }
}

} // namespace

TextMessageDaoImpl::TextMessageDaoImpl(DaoContext *context)
    : m_context(context)
{
    m_context->exec(StorageSchema::kCreateTextMessageTable);
    // Added to databases of every version when they are opened; no other table changes for it.
    m_context->exec(kCreateClearingTable);
    for (const ChatHistoryClearing &clearing : joinStoredClearings())
        m_context->pendingClearings().load(clearing.roomId, clearing.range.firstEntityId(),
                                           clearing.range.lastEntityId());
    m_context->createIndexes(QStringLiteral("TEXT_MESSAGE"), {QStringLiteral("USER_ID"), QStringLiteral("ROOM_ID")});
    // A discussion's pages are read by room and parent; by room alone every older message of a long history would
    // be visited for the few of one discussion. (The newest top-level message keeps to the room's index, in id
    // order: its parent condition is a range, which this index would have to sort.)
    m_context->exec(QByteArrayLiteral("CREATE INDEX IF NOT EXISTS IDX_TEXT_MESSAGE_ROOM_ID_PARENT_TEXT_MESSAGE_ID "
                                      "ON TEXT_MESSAGE (ROOM_ID, PARENT_TEXT_MESSAGE_ID)"));
    // A clearing of the last minutes finds where its window starts by creation time; in id order it would walk the
    // room from its oldest message.
    m_context->exec(QByteArrayLiteral("CREATE INDEX IF NOT EXISTS IDX_TEXT_MESSAGE_ROOM_ID_CREATED_UTC_MILLIS ON "
                                      "TEXT_MESSAGE (ROOM_ID, CREATED_UTC_MILLIS)"));
}

qint64 TextMessageDaoImpl::nextTextMessageId()
{
    return m_context->nextId(EntityType::TextMessage);
}

void TextMessageDaoImpl::insertTextMessage(const TextMessage &textMessage)
{
    SQLiteStatementCursor cursor(m_context->statement(kInsert));
    cursor.bindNextInt64(textMessage.textMessageId());
    bindTextMessageFields(cursor, textMessage);
    cursor.exec();
}

void TextMessageDaoImpl::updateTextMessage(const TextMessage &textMessage)
{
    SQLiteStatementCursor cursor(m_context->statement(kUpdate));
    bindTextMessageFields(cursor, textMessage);
    cursor.bindNextInt64(textMessage.textMessageId());
    cursor.exec();
}

void TextMessageDaoImpl::deleteTextMessageByTextMessageId(qint64 textMessageId)
{
    execWithId(kDeleteById, textMessageId);
}

void TextMessageDaoImpl::deleteTextMessagesByUserId(qint64 userId)
{
    execWithId(kDeleteByUserId, userId);
}

void TextMessageDaoImpl::deleteTextMessagesByRoomId(qint64 roomId)
{
    execWithId(kDeleteByRoomId, roomId);
}

void TextMessageDaoImpl::deleteTextMessagesByRoomIdAndTextMessageIdRange(qint64 roomId, const EntityIdRange &range)
{
    SQLiteStatementCursor cursor(m_context->statement(kDeleteByRoomIdAndRange));
    cursor.bindNextInt64(roomId);
    cursor.bindNextInt64(range.firstEntityId());
    cursor.bindNextInt64(range.lastEntityId());
    cursor.exec();
}

TextMessage TextMessageDaoImpl::selectTextMessageByTextMessageId(qint64 textMessageId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectById));
    cursor.bindNextInt64(textMessageId);
    return selectOne(cursor);
}

TextMessage TextMessageDaoImpl::selectLatestTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectLatestByUserIdAndRoomId, roomId));
    cursor.bindNextInt64(userId);
    cursor.bindNextInt64(roomId);
    return selectOne(cursor);
}

TextMessage TextMessageDaoImpl::selectLatestTopLevelTextMessageByRoomId(qint64 roomId)
{
    if (m_context->pendingClearings().hasRoom(roomId)) {
        // Newest first, in pieces cut at the pending clearings' ranges: every top-level message inside a range is
        // hidden, so the read seeks past the range instead of stepping over its rows that the batches have not
        // deleted yet.
        for (const PageSpan &span :
             pageSpans(m_context->pendingClearings().rangesOfRoom(roomId), std::numeric_limits<qint64>::min(),
                       std::numeric_limits<qint64>::max(), true)) {
            if (span.inRange)
                continue;
            SQLiteStatementCursor cursor(m_context->statement(kSelectLatestTopLevelInSpan));
            bindSpan(cursor, roomId, span, false);
            if (cursor.nextRow())
                return fromRow(cursor);
        }
        return TextMessage();
    }
    SQLiteStatementCursor cursor(m_context->statement(kSelectLatestTopLevelByRoomId, roomId));
    cursor.bindNextInt64(roomId);
    return selectOne(cursor);
}

TextMessageSet TextMessageDaoImpl::selectTextMessagesByRoomIdsAndTextMessageType(const QList<qint64> &roomIds,
                                                                                 const TextMessageType &type)
{
    QList<TextMessage> textMessages;
    SQLiteStatementCursor cursor(QStringLiteral("SELECT * FROM TEXT_MESSAGE WHERE ROOM_ID IN (")
                                     + DaoUtil::joinIds(roomIds) + QStringLiteral(") AND TEXT_MESSAGE_TYPE = ")
                                     + QString::number(type.toInt()) + notClearedCondition(m_context)
                                     + QStringLiteral("ORDER BY TEXT_MESSAGE_ID ASC"),
                                 m_context->database());
    while (cursor.nextRow())
        textMessages.append(fromRow(cursor));
    return TextMessageSet(textMessages);
}

IssueChart TextMessageDaoImpl::selectIssueChartByIssueFilter(const IssueFilter &filter)
{
    QString condition = QStringLiteral("WHERE TEXT_MESSAGE_TYPE = ") + QString::number(int(TextMessageType::Issue))
        + notClearedCondition(m_context);
    if (!filter.roomIds().isEmpty())
        condition += QStringLiteral(" AND ROOM_ID IN (") + DaoUtil::joinIds(filter.roomIds().values())
            + QStringLiteral(") ");
    condition += QLatin1Char(' ');
    SQLiteStatementCursor cursor(QStringLiteral("SELECT TEXT_MESSAGE_ID, USER_ID, ROOM_ID, PROPERTIES FROM TEXT_MESSAGE ")
                                     + condition + QStringLiteral("ORDER BY TEXT_MESSAGE_ID ASC"),
                                 m_context->database());
    // Room, author and assignee ids come in any order and repeat.
    QHash<IssueStatus, QList<qint64>> textMessageIdsByIssueStatus;
    QList<qint64> roomIds;
    QList<qint64> authorUserIds;
    QList<qint64> assigneeUserIds;
    while (cursor.nextRow()) {
        const qint64 textMessageId = cursor.readNextInt64();
        const qint64 authorUserId = cursor.readNextInt64();
        const qint64 roomId = cursor.readNextInt64();
        const TextMessageProperties properties = TextMessageProperties::fromByteArray(cursor.readNextByteArray());
        if (!filter.matches(authorUserId, roomId, properties))
            continue;
        textMessageIdsByIssueStatus[properties.issueStatus()].append(textMessageId);
        roomIds.append(roomId);
        authorUserIds.append(authorUserId);
        assigneeUserIds.append(properties.issueAssignees().values());
    }
    return IssueChart(toIdSets(textMessageIdsByIssueStatus), FlatSet<qint64>(roomIds), FlatSet<qint64>(authorUserIds),
                      FlatSet<qint64>(assigneeUserIds));
}

FlatSet<qint64> TextMessageDaoImpl::selectAllTextMessageIds()
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectAllIds));
    return readIds(cursor);
}

FlatSet<qint64> TextMessageDaoImpl::selectTextMessageIdsByUserId(qint64 userId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectIdsByUserId));
    cursor.bindNextInt64(userId);
    return readIds(cursor);
}

FlatSet<qint64> TextMessageDaoImpl::selectTextMessageIdsByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectIdsByUserIdAndRoomId, roomId));
    cursor.bindNextInt64(userId);
    cursor.bindNextInt64(roomId);
    return readIds(cursor);
}

TextMessageSet TextMessageDaoImpl::selectTextMessagesByTextMessageIds(const QList<qint64> &textMessageIds)
{
    QList<TextMessage> textMessages;
    SQLiteStatementCursor cursor(QStringLiteral("SELECT * FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID IN (")
                                     + DaoUtil::joinIds(textMessageIds) + QStringLiteral(")")
                                     + notClearedCondition(m_context) + QStringLiteral("ORDER BY TEXT_MESSAGE_ID ASC"),
                                 m_context->database());
    while (cursor.nextRow())
        textMessages.append(fromRow(cursor));
    return TextMessageSet(textMessages);
}

EntityIdToLastModifiedMap TextMessageDaoImpl::selectTextMessageIdToLastModifiedByRoomId(qint64 roomId)
{
    if (m_context->pendingClearings().hasRoom(roomId)) {
        return idToLastModifiedAroundClearings(roomId, std::numeric_limits<qint64>::min(),
                                               std::numeric_limits<qint64>::max());
    }
    EntityIdToLastModifiedMap map;
    SQLiteStatementCursor cursor(m_context->statement(kSelectIdToLastModified, roomId));
    cursor.bindNextInt64(roomId);
    while (cursor.nextRow()) {
        const qint64 id = cursor.readNextInt64();
        // Newest first: each entry goes to the front, so the map is built in linear time.
        map.insert(map.constBegin(), id, cursor.readNextInt64());
    }
    return map;
}

EntityIdToLastModifiedMap TextMessageDaoImpl::selectTextMessageIdToLastModifiedByRoomIdAndRange(
    qint64 roomId, const EntityIdRange &range)
{
    if (m_context->pendingClearings().hasRoom(roomId))
        return idToLastModifiedAroundClearings(roomId, range.firstEntityId(), range.lastEntityId());
    EntityIdToLastModifiedMap map;
    SQLiteStatementCursor cursor(m_context->statement(kSelectIdToLastModifiedInRange, roomId));
    cursor.bindNextInt64(roomId);
    cursor.bindNextInt64(range.firstEntityId());
    cursor.bindNextInt64(range.lastEntityId());
    while (cursor.nextRow()) {
        const qint64 id = cursor.readNextInt64();
        map.insert(map.constEnd(), id, cursor.readNextInt64());
    }
    return map;
}

QByteArray TextMessageDaoImpl::selectTextMessagePagesChecksumByRoomId(qint64 roomId, int textMessagesPerPage)
{
    return selectTextMessageIdToLastModifiedByRoomId(roomId)
        .toEntityPageList(qsizetype(textMessagesPerPage))
        .checksum();
}

TextMessageSet TextMessageDaoImpl::selectTextMessagesByRoomIdAfterTextMessageId(qint64 roomId, qint64 textMessageId,
                                                                                int limit)
{
    if (m_context->pendingClearings().hasRoom(roomId)) {
        if (textMessageId == std::numeric_limits<qint64>::max())
            return TextMessageSet();
        QList<TextMessage> page =
            readPageAroundClearings(roomId, false, textMessageId + 1, std::numeric_limits<qint64>::max(), true, limit);
        std::reverse(page.begin(), page.end());
        return TextMessageSet(page);
    }
    SQLiteStatementCursor cursor(m_context->statement(kSelectAfter, roomId));
    cursor.bindNextInt64(roomId);
    cursor.bindNextInt64(textMessageId);
    cursor.bindNextInt(clampedPageLimit(limit));
    return readNewestFirst(cursor);
}

TextMessageSet TextMessageDaoImpl::selectTextMessagesByRoomIdBetweenTextMessageIds(qint64 roomId,
                                                                                   qint64 afterTextMessageId,
                                                                                   qint64 beforeTextMessageId,
                                                                                   int limit)
{
    if (m_context->pendingClearings().hasRoom(roomId)) {
        if (afterTextMessageId == std::numeric_limits<qint64>::max()
            || beforeTextMessageId == std::numeric_limits<qint64>::min())
            return TextMessageSet();
        QList<TextMessage> page =
            readPageAroundClearings(roomId, false, afterTextMessageId + 1, beforeTextMessageId - 1, true, limit);
        std::reverse(page.begin(), page.end());
        return TextMessageSet(page);
    }
    SQLiteStatementCursor cursor(m_context->statement(kSelectBetween, roomId));
    cursor.bindNextInt64(roomId);
    cursor.bindNextInt64(afterTextMessageId);
    cursor.bindNextInt64(beforeTextMessageId);
    cursor.bindNextInt(clampedPageLimit(limit));
    return readNewestFirst(cursor);
}

TextMessageSet TextMessageDaoImpl::selectDiscussionTextMessagesBefore(qint64 roomId, qint64 topLevelTextMessageId,
                                                                      qint64 textMessageId, int limit)
{
    if (m_context->pendingClearings().hasRoom(roomId)) {
        std::optional<TextMessageSet> page =
            discussionPageAroundClearings(roomId, topLevelTextMessageId, textMessageId, true, limit);
        if (page)
            return *page;
    }
    SQLiteStatementCursor cursor(m_context->statement(kSelectDiscussionBefore, roomId));
    cursor.bindNextInt64(textMessageId);
    cursor.bindNextInt64(roomId);
    cursor.bindNextInt64(topLevelTextMessageId);
    cursor.bindNextInt(clampedPageLimit(limit));
    return readNewestFirst(cursor);
}

TextMessageSet TextMessageDaoImpl::selectDiscussionTextMessagesAfter(qint64 roomId, qint64 topLevelTextMessageId,
                                                                     qint64 textMessageId, int limit)
{
    if (m_context->pendingClearings().hasRoom(roomId)) {
        std::optional<TextMessageSet> page =
            discussionPageAroundClearings(roomId, topLevelTextMessageId, textMessageId, false, limit);
        if (page)
            return *page;
    }
    QList<TextMessage> textMessages;
    SQLiteStatementCursor cursor(m_context->statement(kSelectDiscussionAfter, roomId));
    cursor.bindNextInt64(textMessageId);
    cursor.bindNextInt64(roomId);
    cursor.bindNextInt64(topLevelTextMessageId);
    cursor.bindNextInt(clampedPageLimit(limit));
    while (cursor.nextRow())
        textMessages.append(fromRow(cursor));
    return TextMessageSet(textMessages);
}

UnreadTextMessagesSummary TextMessageDaoImpl::selectUnreadTextMessagesSummaryByUserId(qint64 userId)
{
    QMap<qint64, QList<qint64>> unreadTextMessageIdsByRoomId;
    SQLiteStatementCursor cursor(m_context->statement(kSelectUnreadCandidates));
    cursor.bindNextInt64(userId);
    while (cursor.nextRow()) {
        const qint64 textMessageId = cursor.readNextInt64();
        const qint64 roomId = cursor.readNextInt64();
        const TextMessageReadTimestamps readTimestamps =
            TextMessageProperties::textMessageReadTimestampsFromByteArray(cursor.readNextByteArray());
        if (!readTimestamps.contains(userId))
            unreadTextMessageIdsByRoomId[roomId].append(textMessageId);
    }
    return UnreadTextMessagesSummary(userId, toIdSets(unreadTextMessageIdsByRoomId));
}

FlatSet<qint64> TextMessageDaoImpl::selectUnreadTextMessageIdsByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    QList<qint64> unreadTextMessageIds;
    const auto take = [&](SQLiteStatementCursor &cursor) {
        while (cursor.nextRow()) {
            const qint64 textMessageId = cursor.readNextInt64();
            const TextMessageReadTimestamps readTimestamps =
                TextMessageProperties::textMessageReadTimestampsFromByteArray(cursor.readNextByteArray());
            if (!readTimestamps.contains(userId))
                unreadTextMessageIds.append(textMessageId);
        }
    };
    if (!m_context->pendingClearings().hasRoom(roomId)) {
        SQLiteStatementCursor cursor(m_context->statement(kSelectRoomProperties, roomId));
        cursor.bindNextInt64(roomId);
        take(cursor);
        return FlatSet<qint64>(unreadTextMessageIds);
    }
    // In pieces cut at the pending clearings' ranges, in id order, as a page is read.
    for (const PageSpan &span : pageSpans(m_context->pendingClearings().rangesOfRoom(roomId),
                                          std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), false)) {
        const bool inRange = span.inRange && !isSpanTheCheaperRead(m_context, roomId, span);
        SQLiteStatementCursor cursor(
            m_context->statement(inRange ? kSelectPropertiesVisibleInRange : kSelectPropertiesSpan));
        bindSpan(cursor, roomId, span, inRange);
        take(cursor);
    }
    return FlatSet<qint64>(unreadTextMessageIds);
}

void TextMessageDaoImpl::updateTextMessageProperties(const FlatSet<qint64> &textMessageIds, qint64 userId,
                                                     qint64 readUtcMillis)
{
    if (textMessageIds.isEmpty())
        return;
    AtomicWrite atomicWrite(m_context);
    for (const qint64 textMessageId : textMessageIds)
        setReadMark(textMessageId, userId, readUtcMillis);
    atomicWrite.release();
}

bool TextMessageDaoImpl::setReadMark(qint64 textMessageId, qint64 userId, qint64 readUtcMillis)
{
    QByteArray properties;
    {
        SQLiteStatementCursor cursor(m_context->statement(kSelectProperties));
        cursor.bindNextInt64(textMessageId);
        if (!cursor.nextRow())
            return false;
        properties = cursor.readNextByteArray();
    }
    // Only the read marks change. A record that cannot be read is left alone rather than replaced by
    // defaults, which would lose the message's priority, issue fields, reactions and the other readers.
    ArgMap record;
    if (!ArgMap::fromByteArray(properties, &record)) {
        qCritical() << "Cannot read the properties of text message" << textMessageId
                    << "- its read mark is not stored";
        return false;
    }
    TextMessageReadTimestamps readTimestamps =
        TextMessageReadTimestamps::fromByteArray(record.byteArrayValue(kReadTimestampsKey, QByteArray()));
    readTimestamps.insert(userId, readUtcMillis);
    record.insertByteArray(kReadTimestampsKey, TextMessageReadTimestamps::toByteArray(readTimestamps));

    SQLiteStatementCursor cursor(m_context->statement(kUpdateProperties));
    cursor.bindNextByteArray(record.toByteArray());
    cursor.bindNextInt64(textMessageId);
    cursor.exec();
    return true;
}

FlatSet<qint64> TextMessageDaoImpl::markTextMessagesInRoomAsRead(qint64 roomId, qint64 userId, qint64 readUtcMillis)
{
    const FlatSet<qint64> unreadTextMessageIds = selectUnreadTextMessageIdsByUserIdAndRoomId(userId, roomId);
    // Reports only the messages whose mark was really stored.
    QList<qint64> markedTextMessageIds;
    if (unreadTextMessageIds.isEmpty())
        return FlatSet<qint64>();
    AtomicWrite atomicWrite(m_context);
    for (const qint64 textMessageId : unreadTextMessageIds) {
        if (setReadMark(textMessageId, userId, readUtcMillis))
            markedTextMessageIds.append(textMessageId);
    }
    atomicWrite.release();
    return FlatSet<qint64>(markedTextMessageIds);
}

FlatSet<qint64> TextMessageDaoImpl::selectDistinctUserIdsByRoomId(qint64 roomId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectDistinctUserIds, roomId));
    cursor.bindNextInt64(roomId);
    return readIds(cursor);
}

DiscussionChart TextMessageDaoImpl::selectDiscussionChartRowsByRoomId(qint64 roomId)
{
    QList<qint64> topLevelTextMessageIds;
    QMap<qint64, QList<qint64>> discussions;
    QMap<qint64, qint64> createdUtcMillisByTextMessageId;
    const auto take = [&](SQLiteStatementCursor &cursor) {
        while (cursor.nextRow()) {
            const qint64 textMessageId = cursor.readNextInt64();
            const qint64 parentTextMessageId = cursor.readNextInt64();
            const qint64 createdUtcMillis = cursor.readNextInt64();
            if (parentTextMessageId < 1)
                topLevelTextMessageIds.append(textMessageId);
            else
                discussions[parentTextMessageId].append(textMessageId);
            createdUtcMillisByTextMessageId.insert(createdUtcMillisByTextMessageId.constEnd(), textMessageId,
                                                   createdUtcMillis);
        }
    };
    if (!m_context->pendingClearings().hasRoom(roomId)) {
        SQLiteStatementCursor cursor(m_context->statement(kSelectDiscussionChartRows, roomId));
        cursor.bindNextInt64(roomId);
        take(cursor);
    } else {
        // In pieces cut at the pending clearings' ranges, in id order, as a page is read.
        for (const PageSpan &span :
             pageSpans(rangesToReadAround(m_context, roomId), std::numeric_limits<qint64>::min(),
                       std::numeric_limits<qint64>::max(), false)) {
            SQLiteStatementCursor cursor(
                m_context->statement(span.inRange ? kSelectChartVisibleInRange : kSelectChartSpan));
            bindSpan(cursor, roomId, span, span.inRange);
            take(cursor);
        }
    }
    return DiscussionChart(roomId, FlatSet<qint64>(topLevelTextMessageIds), toIdSets(discussions),
                           createdUtcMillisByTextMessageId);
}

qint64 TextMessageDaoImpl::selectTextMessageCount()
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectCount));
    return cursor.nextRow() ? cursor.readNextInt64() : 0;
}

EntityIdRange TextMessageDaoImpl::selectTopLevelTextMessageIdsByRoomIdAndCreatedTime(qint64 roomId,
                                                                                     const TimeRange &range)
{
    // The first top-level message by id created at the start or later, and the last one created before the end.
    const std::optional<qint64> first = windowBound(roomId, true, range.start());
    if (!first)
        return EntityIdRange();
    const std::optional<qint64> last = windowBound(roomId, false, range.end());
    if (!last)
        return EntityIdRange();
    return EntityIdRange(*first, *last);
}

std::optional<qint64> TextMessageDaoImpl::windowBound(qint64 roomId, bool isStart, qint64 createdUtcMillis)
{
    // A clearing of the last seconds finds its start cheaply by creation time and would walk the whole room in id
    // order; a clearing of the whole history the other way round. Both ways are read up to a cap that grows until one
    // of them ends under it, so a bound costs no more than a few times the cheaper way.
    const auto inWindow = [isStart, createdUtcMillis](qint64 created) {
        return isStart ? created >= createdUtcMillis : created < createdUtcMillis;
    };
    for (qint64 cap = 256;; cap *= 4) {
        {
            SQLiteStatementCursor cursor(
                m_context->statement(isStart ? kSelectTopLevelOldestFirst : kSelectTopLevelNewestFirst, roomId));
            cursor.bindNextInt64(roomId);
            cursor.bindNextInt64(cap);
            qint64 rows = 0;
            while (cursor.nextRow()) {
                ++rows;
                const qint64 id = cursor.readNextInt64();
                if (inWindow(cursor.readNextInt64()))
                    return id;
            }
            if (rows < cap)
                return std::nullopt;
        }
        SQLiteStatementCursor cursor(
            m_context->statement(isStart ? kSelectTopLevelCreatedFrom : kSelectTopLevelCreatedBefore, roomId));
        cursor.bindNextInt64(roomId);
        cursor.bindNextInt64(createdUtcMillis);
        cursor.bindNextInt64(cap);
        qint64 rows = 0;
        std::optional<qint64> bound;
        while (cursor.nextRow()) {
            ++rows;
            const qint64 id = cursor.readNextInt64();
            if (!bound || (isStart ? id < *bound : id > *bound))
                bound = id;
        }
        if (rows < cap)
            return bound;
    }
}

void TextMessageDaoImpl::insertChatHistoryClearing(qint64 roomId, const EntityIdRange &range)
{
    qint64 first = range.firstEntityId();
    qint64 last = range.lastEntityId();
    if (first > last)
        return;
    // The room's clearings that the range overlaps or touches go into one with it, so that they stay apart from
    // each other: the hiding condition relies on it.
    QList<std::pair<qint64, qint64>> joined;
    {
        SQLiteStatementCursor cursor(m_context->statement(kSelectClearingStartingBefore));
        cursor.bindNextInt64(roomId);
        cursor.bindNextInt64(first);
        if (cursor.nextRow()) {
            const qint64 before = cursor.readNextInt64();
            const qint64 beforeLast = cursor.readNextInt64();
            if (rangesJoin(beforeLast, first))
                joined.append({before, beforeLast});
        }
    }
    {
        SQLiteStatementCursor cursor(m_context->statement(kSelectClearingsStartingWithin));
        cursor.bindNextInt64(roomId);
        cursor.bindNextInt64(first);
        cursor.bindNextInt64(last == std::numeric_limits<qint64>::max() ? last : last + 1);
        while (cursor.nextRow()) {
            const qint64 within = cursor.readNextInt64();
            joined.append({within, cursor.readNextInt64()});
        }
    }
    // Already hidden whole by one stored clearing: nothing changes.
    if (joined.size() == 1 && joined.constFirst().first <= first && last <= joined.constFirst().second)
        return;
    AtomicWrite atomicWrite(m_context);
    for (const auto &[joinedFirst, joinedLast] : joined) {
        first = std::min(first, joinedFirst);
        last = std::max(last, joinedLast);
        deleteChatHistoryClearing(roomId, EntityIdRange(joinedFirst, joinedLast));
    }
    execWithRange(kInsertClearing, roomId, EntityIdRange(first, last));
    atomicWrite.release();
    m_context->pendingClearings().onStored(roomId, first, last);
}

ChatHistoryClearing TextMessageDaoImpl::selectNextChatHistoryClearing(qint64 afterRoomId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectNextClearing));
    cursor.bindNextInt64(afterRoomId);
    ChatHistoryClearing clearing;
    if (cursor.nextRow()) {
        clearing.roomId = cursor.readNextInt64();
        const qint64 first = cursor.readNextInt64();
        clearing.range = EntityIdRange(first, cursor.readNextInt64());
    }
    return clearing;
}

ChatHistoryClearingList TextMessageDaoImpl::joinStoredClearings()
{
    // Clearings stored before they were joined when stored may overlap or touch: they are joined once here.
    const ChatHistoryClearingList stored = selectChatHistoryClearings();
    ChatHistoryClearingList apart;
    bool isJoined = false;
    for (const ChatHistoryClearing &clearing : stored) {
        if (clearing.range.firstEntityId() > clearing.range.lastEntityId())
            continue;
        if (!apart.isEmpty() && apart.constLast().roomId == clearing.roomId
            && rangesJoin(apart.constLast().range.lastEntityId(), clearing.range.firstEntityId())) {
            const EntityIdRange &previous = apart.constLast().range;
            apart.last().range = EntityIdRange(previous.firstEntityId(),
                                               std::max(previous.lastEntityId(), clearing.range.lastEntityId()));
            isJoined = true;
        } else {
            apart.append(clearing);
        }
    }
    if (!isJoined)
        return stored;
    {
        AtomicWrite atomicWrite(m_context);
        for (const ChatHistoryClearing &clearing : stored)
            execWithRange(kDeleteClearing, clearing.roomId, clearing.range);
        for (const ChatHistoryClearing &clearing : apart)
            execWithRange(kInsertClearing, clearing.roomId, clearing.range);
        atomicWrite.release();
    }
    // Every read from here on relies on the joined form: it is committed before any of them, or the start stops.
    m_context->commit();
    if (selectChatHistoryClearings().size() != apart.size())
        throw DataLayerException::at(Q_FUNC_INFO, __LINE__,
                                     QStringLiteral("Cannot store the joined clearings of chat histories"));
    qInfo() << "Stored clearings of chat histories joined where they overlapped:" << stored.size() << "into"
            << apart.size();
    return apart;
}

ChatHistoryClearingList TextMessageDaoImpl::selectChatHistoryClearings()
{
    ChatHistoryClearingList clearings;
    SQLiteStatementCursor cursor(m_context->statement(kSelectClearings));
    while (cursor.nextRow()) {
        ChatHistoryClearing clearing;
        clearing.roomId = cursor.readNextInt64();
        const qint64 first = cursor.readNextInt64();
        clearing.range = EntityIdRange(first, cursor.readNextInt64());
        clearings.append(clearing);
    }
    return clearings;
}

void TextMessageDaoImpl::deleteChatHistoryClearing(qint64 roomId, const EntityIdRange &range)
{
    execWithRange(kDeleteClearing, roomId, range);
    m_context->pendingClearings().onRemoved(roomId, range.firstEntityId(), range.lastEntityId());
}

QList<qint64> TextMessageDaoImpl::selectClearedTextMessageIds(qint64 roomId, const EntityIdRange &range, int limit)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectCleared));
    for (int arm = 0; arm < 2; ++arm) {
        cursor.bindNextInt64(roomId);
        cursor.bindNextInt64(range.firstEntityId());
        cursor.bindNextInt64(range.lastEntityId());
    }
    cursor.bindNextInt(limit);
    QList<qint64> ids;
    while (cursor.nextRow())
        ids.append(cursor.readNextInt64());
    return ids;
}

void TextMessageDaoImpl::deleteTextMessagesByTextMessageIds(const QList<qint64> &textMessageIds)
{
    if (textMessageIds.isEmpty())
        return;
    SQLiteStatementCursor cursor(QStringLiteral("DELETE FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID IN (")
                                     + DaoUtil::joinIds(textMessageIds) + QLatin1Char(')'),
                                 m_context->database());
    cursor.exec();
}

void TextMessageDaoImpl::execWithRange(const char *sql, qint64 roomId, const EntityIdRange &range)
{
    SQLiteStatementCursor cursor(m_context->statement(sql));
    cursor.bindNextInt64(roomId);
    cursor.bindNextInt64(range.firstEntityId());
    cursor.bindNextInt64(range.lastEntityId());
    cursor.exec();
}

TextMessage TextMessageDaoImpl::fromRow(SQLiteStatementCursor &cursor)
{
    const qint64 textMessageId = cursor.readNextInt64();
    const qint64 userId = cursor.readNextInt64();
    const qint64 roomId = cursor.readNextInt64();
    const qint64 parentTextMessageId = cursor.readNextInt64();
    const TextMessageType textMessageType = TextMessageType::fromInt(cursor.readNextInt());
    const TextMarkupType textMarkupType = TextMarkupType::fromInt(cursor.readNextInt());
    const QString text = cursor.readNextString();
    const TextMessageProperties properties = TextMessageProperties::fromByteArray(cursor.readNextByteArray());
    const qint64 createdUtcMillis = cursor.readNextInt64();
    const qint64 lastModifiedUtcMillis = cursor.readNextInt64();
    return TextMessage(textMessageId, userId, roomId, parentTextMessageId, textMessageType, textMarkupType, text,
                       properties, createdUtcMillis, lastModifiedUtcMillis);
}

void TextMessageDaoImpl::execWithId(const char *sql, qint64 id)
{
    SQLiteStatementCursor cursor(m_context->statement(sql));
    cursor.bindNextInt64(id);
    cursor.exec();
}

TextMessage TextMessageDaoImpl::selectOne(SQLiteStatementCursor &cursor)
{
    return cursor.nextRow() ? fromRow(cursor) : TextMessage();
}

FlatSet<qint64> TextMessageDaoImpl::readIds(SQLiteStatementCursor &cursor)
{
    QList<qint64> ids;
    while (cursor.nextRow())
        ids.append(cursor.readNextInt64());
    return FlatSet<qint64>(ids);
}

QList<TextMessage> TextMessageDaoImpl::readPageAroundClearings(qint64 roomId, bool topLevelOnly, qint64 from, qint64 to,
                                                               bool newestFirst, int limit)
{
    const int pageLimit = clampedPageLimit(limit);
    QList<TextMessage> page;
    for (const PageSpan &span : pageSpans(rangesToReadAround(m_context, roomId), from, to, newestFirst)) {
        if (page.size() >= pageLimit)
            break;
        // A top-level message in a range is keyed by its own id: every one there is hidden.
        if (span.inRange && topLevelOnly)
            continue;
        // A piece of a range whose rows are fewer than the discussion rows its reading by parent would visit (a
        // room with long discussions) is read as any other piece, with the hiding condition row by row.
        const bool inRange = span.inRange && !isSpanTheCheaperRead(m_context, roomId, span);
        const char *sql = inRange ? kSelectVisibleInRangeNewestFirst
            : !topLevelOnly       ? kSelectSpanNewestFirst
            : newestFirst         ? kSelectLevelSpanNewestFirst
                                  : kSelectLevelSpanOldestFirst;
        SQLiteStatementCursor cursor(m_context->statement(sql));
        bindSpan(cursor, roomId, span, inRange);
        cursor.bindNextInt(int(pageLimit - page.size()));
        while (cursor.nextRow())
            page.append(fromRow(cursor));
    }
    return page;
}

EntityIdToLastModifiedMap TextMessageDaoImpl::idToLastModifiedAroundClearings(qint64 roomId, qint64 from, qint64 to)
{
    EntityIdToLastModifiedMap map;
    for (const PageSpan &span : pageSpans(rangesToReadAround(m_context, roomId), from, to, false)) {
        const bool inRange = span.inRange && !isSpanTheCheaperRead(m_context, roomId, span);
        SQLiteStatementCursor cursor(
            m_context->statement(inRange ? kSelectIdToLastModifiedVisibleInRange : kSelectIdToLastModifiedSpan));
        bindSpan(cursor, roomId, span, inRange);
        while (cursor.nextRow()) {
            const qint64 id = cursor.readNextInt64();
            map.insert(map.constEnd(), id, cursor.readNextInt64());
        }
    }
    return map;
}

std::optional<TextMessageSet> TextMessageDaoImpl::discussionPageAroundClearings(qint64 roomId, qint64 parentId,
                                                                                qint64 textMessageId, bool newestFirst,
                                                                                int limit)
{
    if (parentId > 0) {
        // A discussion is hidden whole or not at all: its messages are keyed by the message they discuss.
        for (const auto &[first, last] : m_context->pendingClearings().rangesOfRoom(roomId)) {
            if (first <= parentId && parentId <= last)
                return TextMessageSet();
        }
        return std::nullopt;
    }
    if (parentId < 0)
        return std::nullopt;
    if (newestFirst) {
        if (textMessageId == std::numeric_limits<qint64>::min())
            return TextMessageSet();
        QList<TextMessage> page =
            readPageAroundClearings(roomId, true, std::numeric_limits<qint64>::min(), textMessageId - 1, true, limit);
        std::reverse(page.begin(), page.end());
        return TextMessageSet(page);
    }
    if (textMessageId == std::numeric_limits<qint64>::max())
        return TextMessageSet();
    return TextMessageSet(
        readPageAroundClearings(roomId, true, textMessageId + 1, std::numeric_limits<qint64>::max(), false, limit));
}

TextMessageSet TextMessageDaoImpl::readNewestFirst(SQLiteStatementCursor &cursor)
{
    QList<TextMessage> textMessages;
    while (cursor.nextRow())
        textMessages.append(fromRow(cursor));
    std::reverse(textMessages.begin(), textMessages.end());
    return TextMessageSet(textMessages);
}

} // namespace storage_impl

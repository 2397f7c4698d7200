#pragma once

#include "dao_operations.h"
#include "discussion_chart.h"
#include "entity_enumerations.h"
#include "entity_id_range.h"
#include "entity_id_to_last_modified_map.h"
#include "flat_set.h"
#include "issue_chart.h"
#include "issue_filter.h"
#include "text_message.h"
#include "text_message_set.h"
#include "time_range.h"
#include "unread_text_messages_summary.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// A clearing of a room's history that is stored but whose rows are not all gone yet.
struct ChatHistoryClearing
{
    qint64 roomId = 0;
    EntityIdRange range;
};
using ChatHistoryClearingList = QList<ChatHistoryClearing>;

// The operations of the TEXT_MESSAGE table in slot order.
#define TESMAR_TEXT_MESSAGE_DAO_OPERATIONS(X)                                                                          \
    X(qint64, nextTextMessageId, (), ())                                                                               \
    X(void, insertTextMessage, (const TextMessage &textMessage), (textMessage))                                        \
    X(void, updateTextMessage, (const TextMessage &textMessage), (textMessage))                                        \
    X(void, deleteTextMessageByTextMessageId, (qint64 textMessageId), (textMessageId))                                 \
    X(void, deleteTextMessagesByUserId, (qint64 userId), (userId))                                                     \
    X(void, deleteTextMessagesByRoomId, (qint64 roomId), (roomId))                                                     \
    /* Both ends included; the range's null flag is not looked at. */                                                  \
    X(void, deleteTextMessagesByRoomIdAndTextMessageIdRange, (qint64 roomId, const EntityIdRange &range),              \
      (roomId, range))                                                                                                 \
    X(TextMessage, selectTextMessageByTextMessageId, (qint64 textMessageId), (textMessageId))                          \
    X(TextMessage, selectLatestTextMessageByUserIdAndRoomId, (qint64 userId, qint64 roomId), (userId, roomId))         \
    X(TextMessage, selectLatestTopLevelTextMessageByRoomId, (qint64 roomId), (roomId))                                 \
    X(TextMessageSet, selectTextMessagesByRoomIdsAndTextMessageType,                                                   \
      (const QList<qint64> &roomIds, const TextMessageType &type), (roomIds, type))                                    \
    X(IssueChart, selectIssueChartByIssueFilter, (const IssueFilter &filter), (filter))                                \
    X(FlatSet<qint64>, selectAllTextMessageIds, (), ())                                                                \
    X(FlatSet<qint64>, selectTextMessageIdsByUserId, (qint64 userId), (userId))                                        \
    X(FlatSet<qint64>, selectTextMessageIdsByUserIdAndRoomId, (qint64 userId, qint64 roomId), (userId, roomId))        \
    X(TextMessageSet, selectTextMessagesByTextMessageIds, (const QList<qint64> &textMessageIds), (textMessageIds))     \
    X(EntityIdToLastModifiedMap, selectTextMessageIdToLastModifiedByRoomId, (qint64 roomId), (roomId))                 \
    X(EntityIdToLastModifiedMap, selectTextMessageIdToLastModifiedByRoomIdAndRange,                                    \
      (qint64 roomId, const EntityIdRange &range), (roomId, range))                                                    \
    /* SHA-1 over the SHA-1s of the room's id-to-last-modified pages. */                                               \
    X(QByteArray, selectTextMessagePagesChecksumByRoomId, (qint64 roomId, int textMessagesPerPage),                    \
      (roomId, textMessagesPerPage))                                                                                   \
    /* The newest `limit` messages of the room after the id, ascending. */                                             \
    X(TextMessageSet, selectTextMessagesByRoomIdAfterTextMessageId, (qint64 roomId, qint64 textMessageId, int limit),  \
      (roomId, textMessageId, limit))                                                                                  \
    /* The newest `limit` messages of the room after the first id and before the second, ascending. */                 \
    X(TextMessageSet, selectTextMessagesByRoomIdBetweenTextMessageIds,                                                 \
      (qint64 roomId, qint64 afterTextMessageId, qint64 beforeTextMessageId, int limit),                               \
      (roomId, afterTextMessageId, beforeTextMessageId, limit))                                                        \
    /* The newest `limit` messages of the discussion before the id, ascending. */                                      \
    X(TextMessageSet, selectDiscussionTextMessagesBefore,                                                              \
      (qint64 roomId, qint64 topLevelTextMessageId, qint64 textMessageId, int limit),                                  \
      (roomId, topLevelTextMessageId, textMessageId, limit))                                                           \
    /* The oldest `limit` messages of the discussion after the id, ascending. */                                       \
    X(TextMessageSet, selectDiscussionTextMessagesAfter,                                                               \
      (qint64 roomId, qint64 topLevelTextMessageId, qint64 textMessageId, int limit),                                  \
      (roomId, topLevelTextMessageId, textMessageId, limit))                                                           \
    X(UnreadTextMessagesSummary, selectUnreadTextMessagesSummaryByUserId, (qint64 userId), (userId))                   \
    /* The ids of the room's messages that the user has not read. */                                                   \
    X(FlatSet<qint64>, selectUnreadTextMessageIdsByUserIdAndRoomId, (qint64 userId, qint64 roomId), (userId, roomId))  \
    /* Records that the user read the messages at readUtcMillis; only the read marks of each message change. */        \
    X(void, updateTextMessageProperties, (const FlatSet<qint64> &textMessageIds, qint64 userId, qint64 readUtcMillis), \
      (textMessageIds, userId, readUtcMillis))                                                                         \
    /* Marks the room's messages that the user has not read as read; returns their ids. */                             \
    X(FlatSet<qint64>, markTextMessagesInRoomAsRead, (qint64 roomId, qint64 userId, qint64 readUtcMillis),             \
      (roomId, userId, readUtcMillis))                                                                                 \
    X(FlatSet<qint64>, selectDistinctUserIdsByRoomId, (qint64 roomId), (roomId))                                       \
    X(DiscussionChart, selectDiscussionChartRowsByRoomId, (qint64 roomId), (roomId))                                   \
    X(qint64, selectTextMessageCount, (), ())                                                                          \
    /* The first and last top-level message created in [start, end); null when either end finds none. */               \
    X(EntityIdRange, selectTopLevelTextMessageIdsByRoomIdAndCreatedTime, (qint64 roomId, const TimeRange &range),      \
      (roomId, range))                                                                                                 \
    /* Hides the room's top-level messages in the id range (both ends included) and their discussions from every */   \
    /* read at once; the rows go later, a batch at a time. The room's stored clearings that the range overlaps or */   \
    /* touches are joined with it into one. */                                                                         \
    X(void, insertChatHistoryClearing, (qint64 roomId, const EntityIdRange &range), (roomId, range))                   \
    X(ChatHistoryClearingList, selectChatHistoryClearings, (), ())                                                     \
    X(void, deleteChatHistoryClearing, (qint64 roomId, const EntityIdRange &range), (roomId, range))                   \
    /* The first clearing (by its first id) of the first room after afterRoomId that has one; room id 0 when none. */ \
    X(ChatHistoryClearing, selectNextChatHistoryClearing, (qint64 afterRoomId), (afterRoomId))                         \
    /* Up to `limit` ids of the rows that the clearing hides (its top-level messages first). */                        \
    X(QList<qint64>, selectClearedTextMessageIds, (qint64 roomId, const EntityIdRange &range, int limit),              \
      (roomId, range, limit))                                                                                          \
    X(void, deleteTextMessagesByTextMessageIds, (const QList<qint64> &textMessageIds), (textMessageIds))

// The TEXT_MESSAGE table: every message of every room, with the per-room questions the messenger asks of it.
class TextMessageDao
{
public:
    // The page limits of the paging operations are held to this range: a client cannot load a whole room
    // through one request.
    static constexpr int kMinPageLimit = 1;
    static constexpr int kMaxPageLimit = 1000;
    static int clampedPageLimit(int limit) { return qBound(kMinPageLimit, limit, kMaxPageLimit); }

    virtual ~TextMessageDao() = default;

    TESMAR_TEXT_MESSAGE_DAO_OPERATIONS(TESMAR_DAO_PURE_VIRTUAL)
};

TESMAR_FORWARDING_DAO(TextMessageDao, TESMAR_TEXT_MESSAGE_DAO_OPERATIONS);

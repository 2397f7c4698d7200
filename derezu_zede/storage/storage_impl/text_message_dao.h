#pragma once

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

    virtual qint64 nextTextMessageId() = 0;
    virtual void insertTextMessage(const TextMessage &textMessage) = 0;
    virtual void updateTextMessage(const TextMessage &textMessage) = 0;
    virtual void deleteTextMessageByTextMessageId(qint64 textMessageId) = 0;
    virtual void deleteTextMessagesByUserId(qint64 userId) = 0;
    virtual void deleteTextMessagesByRoomId(qint64 roomId) = 0;
    // Both ends included; the range's null flag is not looked at.
    virtual void deleteTextMessagesByRoomIdAndTextMessageIdRange(qint64 roomId, const EntityIdRange &range) = 0;
    virtual TextMessage selectTextMessageByTextMessageId(qint64 textMessageId) = 0;
    virtual TextMessage selectLatestTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId) = 0;
    virtual TextMessage selectLatestTopLevelTextMessageByRoomId(qint64 roomId) = 0;
    virtual TextMessageSet selectTextMessagesByRoomIdsAndTextMessageType(const QList<qint64> &roomIds,
                                                                         const TextMessageType &type) = 0;
    virtual IssueChart selectIssueChartByIssueFilter(const IssueFilter &filter) = 0;
    virtual FlatSet<qint64> selectAllTextMessageIds() = 0;
    virtual FlatSet<qint64> selectTextMessageIdsByUserId(qint64 userId) = 0;
    virtual FlatSet<qint64> selectTextMessageIdsByUserIdAndRoomId(qint64 userId, qint64 roomId) = 0;
    virtual TextMessageSet selectTextMessagesByTextMessageIds(const QList<qint64> &textMessageIds) = 0;
    virtual EntityIdToLastModifiedMap selectTextMessageIdToLastModifiedByRoomId(qint64 roomId) = 0;
    virtual EntityIdToLastModifiedMap selectTextMessageIdToLastModifiedByRoomIdAndRange(qint64 roomId,
                                                                                        const EntityIdRange &range) = 0;
    // SHA-1 over the SHA-1s of the room's id-to-last-modified pages.
    virtual QByteArray selectTextMessagePagesChecksumByRoomId(qint64 roomId, int textMessagesPerPage) = 0;
    // The newest `limit` messages of the room after the id, ascending.
    virtual TextMessageSet selectTextMessagesByRoomIdAfterTextMessageId(qint64 roomId, qint64 textMessageId,
                                                                        int limit) = 0;
    // The newest `limit` messages of the discussion before the id, ascending.
    virtual TextMessageSet selectDiscussionTextMessagesBefore(qint64 roomId, qint64 topLevelTextMessageId,
                                                              qint64 textMessageId, int limit) = 0;
    // The oldest `limit` messages of the discussion after the id, ascending.
    virtual TextMessageSet selectDiscussionTextMessagesAfter(qint64 roomId, qint64 topLevelTextMessageId,
                                                             qint64 textMessageId, int limit) = 0;
    virtual UnreadTextMessagesSummary selectUnreadTextMessagesSummaryByUserId(qint64 userId) = 0;
    // Records that the user read the messages at readUtcMillis; only the read marks of each message change.
    virtual void updateTextMessageProperties(const FlatSet<qint64> &textMessageIds, qint64 userId,
                                             qint64 readUtcMillis) = 0;
    // Marks the room's messages that the user has not read as read; returns their ids.
    virtual FlatSet<qint64> markTextMessagesInRoomAsRead(qint64 roomId, qint64 userId, qint64 readUtcMillis) = 0;
    virtual FlatSet<qint64> selectDistinctUserIdsByRoomId(qint64 roomId) = 0;
    virtual DiscussionChart selectDiscussionChartRowsByRoomId(qint64 roomId) = 0;
    virtual qint64 selectTextMessageCount() = 0;
    // The first and last top-level message created in [start, end); null when either end finds none.
    virtual EntityIdRange selectTopLevelTextMessageIdsByRoomIdAndCreatedTime(qint64 roomId, const TimeRange &range) = 0;
};

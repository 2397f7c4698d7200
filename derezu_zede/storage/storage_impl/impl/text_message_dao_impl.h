#pragma once

#include "text_message_dao.h"

class SQLiteStatementCursor;

namespace storage_impl {

class DaoContext;

class TextMessageDaoImpl : public TextMessageDao
{
public:
    explicit TextMessageDaoImpl(DaoContext *context);

    qint64 nextTextMessageId() override;
    void insertTextMessage(const TextMessage &textMessage) override;
    void updateTextMessage(const TextMessage &textMessage) override;
    void deleteTextMessageByTextMessageId(qint64 textMessageId) override;
    void deleteTextMessagesByUserId(qint64 userId) override;
    void deleteTextMessagesByRoomId(qint64 roomId) override;
    void deleteTextMessagesByRoomIdAndTextMessageIdRange(qint64 roomId, const EntityIdRange &range) override;
    TextMessage selectTextMessageByTextMessageId(qint64 textMessageId) override;
    TextMessage selectLatestTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    TextMessage selectLatestTopLevelTextMessageByRoomId(qint64 roomId) override;
    TextMessageSet selectTextMessagesByRoomIdsAndTextMessageType(const QList<qint64> &roomIds,
                                                                 const TextMessageType &type) override;
    IssueChart selectIssueChartByIssueFilter(const IssueFilter &filter) override;
    FlatSet<qint64> selectAllTextMessageIds() override;
    FlatSet<qint64> selectTextMessageIdsByUserId(qint64 userId) override;
    FlatSet<qint64> selectTextMessageIdsByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    TextMessageSet selectTextMessagesByTextMessageIds(const QList<qint64> &textMessageIds) override;
    EntityIdToLastModifiedMap selectTextMessageIdToLastModifiedByRoomId(qint64 roomId) override;
    EntityIdToLastModifiedMap selectTextMessageIdToLastModifiedByRoomIdAndRange(qint64 roomId,
                                                                                const EntityIdRange &range) override;
    QByteArray selectTextMessagePagesChecksumByRoomId(qint64 roomId, int textMessagesPerPage) override;
    TextMessageSet selectTextMessagesByRoomIdAfterTextMessageId(qint64 roomId, qint64 textMessageId,
                                                                int limit) override;
    TextMessageSet selectDiscussionTextMessagesBefore(qint64 roomId, qint64 topLevelTextMessageId,
                                                      qint64 textMessageId, int limit) override;
    TextMessageSet selectDiscussionTextMessagesAfter(qint64 roomId, qint64 topLevelTextMessageId,
                                                     qint64 textMessageId, int limit) override;
    UnreadTextMessagesSummary selectUnreadTextMessagesSummaryByUserId(qint64 userId) override;
    void updateTextMessageProperties(const FlatSet<qint64> &textMessageIds, qint64 userId,
                                     qint64 readUtcMillis) override;
    FlatSet<qint64> markTextMessagesInRoomAsRead(qint64 roomId, qint64 userId, qint64 readUtcMillis) override;
    FlatSet<qint64> selectDistinctUserIdsByRoomId(qint64 roomId) override;
    DiscussionChart selectDiscussionChartRowsByRoomId(qint64 roomId) override;
    qint64 selectTextMessageCount() override;
    EntityIdRange selectTopLevelTextMessageIdsByRoomIdAndCreatedTime(qint64 roomId, const TimeRange &range) override;

    static TextMessage fromRow(SQLiteStatementCursor &cursor);

private:
    void execWithId(const char *sql, qint64 id);
    TextMessage selectOne(SQLiteStatementCursor &cursor);
    static FlatSet<qint64> readIds(SQLiteStatementCursor &cursor);
    // Rows that arrive newest first, as an ascending set.
    static TextMessageSet readNewestFirst(SQLiteStatementCursor &cursor);
    // Sets the user's read mark in the stored properties of one message and leaves every other property
    // byte as it is. False when the message is missing or its properties cannot be read.
    bool setReadMark(qint64 textMessageId, qint64 userId, qint64 readUtcMillis);

    DaoContext *m_context;
};

} // namespace storage_impl

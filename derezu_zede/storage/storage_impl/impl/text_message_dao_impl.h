#pragma once

#include "text_message_dao.h"

#include <optional>

class SQLiteStatementCursor;

namespace storage_impl {

class DaoContext;

class TextMessageDaoImpl : public TextMessageDao
{
public:
    explicit TextMessageDaoImpl(DaoContext *context);

    TESMAR_TEXT_MESSAGE_DAO_OPERATIONS(TESMAR_DAO_OVERRIDE)

    static TextMessage fromRow(SQLiteStatementCursor &cursor);

private:
    // The stored clearings, those of a room that overlap or touch joined into one (in the table too); at the start.
    ChatHistoryClearingList joinStoredClearings();
    void execWithId(const char *sql, qint64 id);
    void execWithRange(const char *sql, qint64 roomId, const EntityIdRange &range);
    TextMessage selectOne(SQLiteStatementCursor &cursor);
    static FlatSet<qint64> readIds(SQLiteStatementCursor &cursor);
    // Rows that arrive newest first, as an ascending set.
    static TextMessageSet readNewestFirst(SQLiteStatementCursor &cursor);
    // A page of the room's messages whose ids lie in [from, to] (of its top-level messages only when topLevelOnly),
    // at most limit, newest or oldest first, in a room with a pending clearing; in reading order.
    QList<TextMessage> readPageAroundClearings(qint64 roomId, bool topLevelOnly, qint64 from, qint64 to,
                                               bool newestFirst, int limit);
    // The ids and modification times of the room's messages in [from, to], in a room with a pending clearing.
    EntityIdToLastModifiedMap idToLastModifiedAroundClearings(qint64 roomId, qint64 from, qint64 to);
    // A page of one discussion's messages (parentId > 0) or of the room's top-level ones (parentId 0) before or after
    // textMessageId in a room with a pending clearing; none where the read needs no splitting.
    std::optional<TextMessageSet> discussionPageAroundClearings(qint64 roomId, qint64 parentId, qint64 textMessageId,
                                                                bool newestFirst, int limit);
    // Sets the user's read mark in the stored properties of one message and leaves every other property
    // byte as it is. False when the message is missing or its properties cannot be read.
    bool setReadMark(qint64 textMessageId, qint64 userId, qint64 readUtcMillis);
    // The lowest id of the room's top-level messages created at createdUtcMillis or later (isStart), or the highest
    // of those created before it; none when there is none.
    std::optional<qint64> windowBound(qint64 roomId, bool isStart, qint64 createdUtcMillis);

    DaoContext *m_context;
};

} // namespace storage_impl

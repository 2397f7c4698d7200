#pragma once

#include "text_message_dao.h"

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
    void execWithId(const char *sql, qint64 id);
    void execWithRange(const char *sql, qint64 roomId, const EntityIdRange &range);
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

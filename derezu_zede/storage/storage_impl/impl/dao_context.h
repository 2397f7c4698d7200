#pragma once

#include "id_counter.h"
#include "pending_clearings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class SQLiteDatabase;
class SQLiteStatement;

namespace storage_impl {

class StatementCache;

// A read whose rows a stored clearing of a room's history may hide: the statement with the condition that leaves
// the cleared rows out, and the same statement without it for when no clearing is pending. Both are string
// constants of the program.
// The top-level message a row of TEXT_MESSAGE belongs to: a top-level message by its own id, a discussion message by
// its top-level message's id. A stored clearing of a room's history hides the rows whose key lies in its range.
#define TESMAR_CLEARING_KEY                                                                                            \
    "(CASE WHEN TEXT_MESSAGE.PARENT_TEXT_MESSAGE_ID > 0 THEN TEXT_MESSAGE.PARENT_TEXT_MESSAGE_ID ELSE "              \
    "TEXT_MESSAGE.TEXT_MESSAGE_ID END)"
// The condition that the key of a row of TEXT_MESSAGE lies in no stored clearing of the room named by the SQL
// expression roomId. A room's clearings are stored apart from each other (those that overlap or touch are joined
// when stored), so only the one that starts last at or before the key can hold it: the condition seeks that one by
// the table's key, at the same cost whatever the number of the room's clearings, instead of trying each of them.
#define TESMAR_KEY_NOT_CLEARED(roomId)                                                                                 \
    " IFNULL(" TESMAR_CLEARING_KEY " > (SELECT CHAT_HISTORY_CLEARING.LAST_TEXT_MESSAGE_ID FROM CHAT_HISTORY_CLEARING " \
    "WHERE CHAT_HISTORY_CLEARING.ROOM_ID = " roomId " AND CHAT_HISTORY_CLEARING.FIRST_TEXT_MESSAGE_ID <= "           \
    TESMAR_CLEARING_KEY " ORDER BY CHAT_HISTORY_CLEARING.FIRST_TEXT_MESSAGE_ID DESC LIMIT 1), 1) "
// A read with a hiding condition, and the same read without it for when no clearing is pending (head ends in WHERE
// or AND).
#define TESMAR_CLEARABLE_WITH(condition, head, tail)                                                                   \
    {                                                                                                                  \
        head condition tail, head " 1 " tail                                                                           \
    }

struct ClearableQuery {
    const char *hiding;
    const char *plain;
};

// What every data-access object works with: the statement cache, the database and the identifier counter.
class DaoContext
{
public:
    DaoContext(StatementCache *statementCache, IdCounter *idCounter);

    // sql must be a string constant of the program (the cache is keyed by its address).
    SQLiteStatement *statement(const char *sql);
    // The form of query for a read of one room's rows, and for a read that may reach any room's.
    SQLiteStatement *statement(const ClearableQuery &query, qint64 roomId);
    SQLiteStatement *statement(const ClearableQuery &query);
    PendingClearings &pendingClearings() { return m_pendingClearings; }
    // Commits the open transaction now rather than at the end of the turn (a failed commit is rolled back).
    void commit();
    SQLiteDatabase *database();
    // Runs one statement directly on the connection, outside the statement cache (schema statements).
    void exec(const QByteArray &sql);
    // One index per column: IDX_<table>_<column>.
    void createIndexes(const QString &tableName, const QStringList &columnNames);
    qint64 nextId(EntityType entityType);
    qint64 nextId(EntityType entityType, const std::function<bool(qint64)> &isFree);

private:
    friend class AtomicWrite;

    StatementCache *m_statementCache;
    IdCounter *m_idCounter;
    int m_atomicWriteDepth = 0;
    PendingClearings m_pendingClearings;
};

// Makes a data-access operation of several statements all or nothing: a savepoint inside the turn's
// transaction, released by release(), rolled back when the scope is left without it (an exception). Scopes
// nest; only the outermost one holds the savepoint. A single statement needs none: SQLite undoes a failed
// statement by itself.
class AtomicWrite
{
public:
    explicit AtomicWrite(DaoContext *context);
    ~AtomicWrite();

    AtomicWrite(const AtomicWrite &) = delete;
    AtomicWrite &operator=(const AtomicWrite &) = delete;

    void release();

private:
    DaoContext *m_context;
    bool m_isOutermost;
    bool m_isReleased = false;
};

} // namespace storage_impl

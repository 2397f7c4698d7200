/*
 * Hands out identifiers per entity type from a table that stores the next id to give, not the last
 * one given. A call reads that value, optionally moves past ids the caller rejects, and writes
 * back the chosen id plus one.
 */
#include "id_counter.h"

#include "sqlite_database.h"
#include "sqlite_statement_cursor.h"
#include "statement_cache.h"
#include "storage_schema.h"

namespace storage_impl {

namespace {
const char kSelectNextId[] = "SELECT NEXT_ENTITY_ID FROM ID_COUNTER WHERE ENTITY_TYPE = ?";
const char kUpdateNextId[] = "UPDATE ID_COUNTER SET NEXT_ENTITY_ID = ? WHERE ENTITY_TYPE = ?";
// No column names are given, so the values rely on the table's order: type first, then next id.
const char kInsertNextId[] = "INSERT INTO ID_COUNTER VALUES (?, ?)";
} // namespace

IdCounter::IdCounter(StatementCache *statementCache)
    : m_statementCache(statementCache)
{
    m_statementCache->database()->exec(QString::fromLatin1(StorageSchema::kCreateIdCounterTable));
}

qint64 IdCounter::nextId(EntityType entityType)
{
    // An empty function tests as false below, so the counter's value is taken as it is.
    return nextId(entityType, {});
}

// With no row yet and isFree rejecting 1 and 2, this returns 3 and stores 4; the next call without
// isFree returns 4. If isFree throws, the counter is left unchanged.
qint64 IdCounter::nextId(EntityType entityType, const std::function<bool(qint64)> &isFree)
{
    const qint32 type = qint32(entityType);
    qint64 nextId = 0;
    bool found = false;
    {
        // The block ends the reading cursor before isFree is called and the counter is written.
        SQLiteStatementCursor cursor(m_statementCache->statement(kSelectNextId));
        cursor.bindNextInt(type);
        if (cursor.nextRow()) {
            nextId = cursor.readNextInt64();
            found = true;
        }
    }
    if (!found)
        nextId = 1;
    if (isFree) {
        // The search has no upper bound, so isFree has to accept some id eventually.
        while (!isFree(nextId))
            ++nextId;
    }
    if (found) {
        SQLiteStatementCursor cursor(m_statementCache->statement(kUpdateNextId));
        cursor.bindNextInt64(nextId + 1);
        cursor.bindNextInt(type);
        cursor.exec();
        return nextId;
    }
    SQLiteStatementCursor cursor(m_statementCache->statement(kInsertNextId));
    cursor.bindNextInt(type);
    cursor.bindNextInt64(nextId + 1);
    cursor.exec();
    return nextId;
}

} // namespace storage_impl

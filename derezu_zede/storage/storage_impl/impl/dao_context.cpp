/*
 * Gives the data-access objects cached statements, direct execution, index creation and new
 * identifiers, and groups several writes into one unit. For a clearable read it picks the hiding
 * or the plain form from the pending clearings held in the context. AtomicWrite counts its nesting
 * depth in that same context, so scopes opened by different objects on one context share a single
 * savepoint.
 */
#include "dao_context.h"

#include "data_layer_exception.h"
#include "sqlite_database.h"
#include "sqlite_statement_cursor.h"
#include "statement_cache.h"
#include "transaction_automator.h"

#include <QDebug>

namespace storage_impl {

namespace {
const char kSavepoint[] = "SAVEPOINT DAO_WRITE";
const char kRelease[] = "RELEASE DAO_WRITE";
const char kRollbackTo[] = "ROLLBACK TO DAO_WRITE";
} // namespace

DaoContext::DaoContext(StatementCache *statementCache, IdCounter *idCounter)
    : m_statementCache(statementCache)
    , m_idCounter(idCounter)
{
}

SQLiteStatement *DaoContext::statement(const char *sql)
{
    return m_statementCache->statement(sql);
}

SQLiteStatement *DaoContext::statement(const ClearableQuery &query, qint64 roomId)
{
    // The hiding form costs a subquery per row, so it is used only when this room has a clearing
    // pending.
    return statement(m_pendingClearings.hasRoom(roomId) ? query.hiding : query.plain);
}

SQLiteStatement *DaoContext::statement(const ClearableQuery &query)
{
    // A clearing in any room is enough here, since the rows may come from any of them.
    return statement(m_pendingClearings.isEmpty() ? query.plain : query.hiding);
}

void DaoContext::commit()
{
    // With no transaction open there is nothing to commit and the call does nothing.
    if (m_statementCache->transactionAutomator()->isTransactionOpen())
        m_statementCache->transactionAutomator()->commit();
}

SQLiteDatabase *DaoContext::database()
{
    return m_statementCache->database();
}

void DaoContext::exec(const QByteArray &sql)
{
    database()->exec(QString::fromUtf8(sql));
}

void DaoContext::createIndexes(const QString &tableName, const QStringList &columnNames)
{
    for (const QString &columnName : columnNames) {
        // For table LOCAL_DATA_ITEM and column DATA_TYPE the name is
        // IDX_LOCAL_DATA_ITEM_DATA_TYPE. Names go into the SQL unquoted, so they have to be plain
        // identifiers.
        const QString indexName = QStringLiteral("IDX_") + tableName + QLatin1Char('_') + columnName;
        database()->exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + indexName + QStringLiteral(" ON ")
                         + tableName + QLatin1Char('(') + columnName + QLatin1Char(')'));
    }
}

qint64 DaoContext::nextId(EntityType entityType)
{
    return m_idCounter->nextId(entityType);
}

qint64 DaoContext::nextId(EntityType entityType, const std::function<bool(qint64)> &isFree)
{
    return m_idCounter->nextId(entityType, isFree);
}

AtomicWrite::AtomicWrite(DaoContext *context)
    : m_context(context)
    , m_isOutermost(context->m_atomicWriteDepth == 0)
{
    if (m_isOutermost)
        SQLiteStatementCursor(m_context->statement(kSavepoint)).exec();
    // Raised only after the savepoint was set: if that throws, no destructor runs for this object
    // and the depth has to be unchanged.
    ++m_context->m_atomicWriteDepth;
}

AtomicWrite::~AtomicWrite()
{
    // Lowered on every way out, released or not, so that the next outermost scope is recognised
    // again.
    --m_context->m_atomicWriteDepth;
    if (!m_isOutermost || m_isReleased)
        return;
    // Left by an exception: undo this operation's statements and keep the rest of the turn's writes.
    try {
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE has to follow.
        SQLiteStatementCursor(m_context->statement(kRollbackTo)).exec();
        SQLiteStatementCursor(m_context->statement(kRelease)).exec();
    } catch (const DataLayerException &e) {
        // The exception ends here because one leaving a destructor would terminate the program.
        qCritical().noquote() << "Cannot roll back a failed write:" << e.toString();
    }
}

void AtomicWrite::release()
{
    if (m_isOutermost && !m_isReleased)
        SQLiteStatementCursor(m_context->statement(kRelease)).exec();
    // Set after the RELEASE, so that if it throws, the destructor still rolls back. In an inner
    // scope only this flag changes.
    m_isReleased = true;
}

} // namespace storage_impl


#include "transaction_automator.h"

#include "commit_gate.h"
#include "data_layer_exception.h"
#include "sqlite_database.h"

#include <QDebug>

namespace storage_impl {

TransactionAutomator::TransactionAutomator(SQLiteDatabase *database)
    : m_database(database)
    , m_timer(this)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &TransactionAutomator::commit);
}

TransactionAutomator::~TransactionAutomator()
{
    if (m_timer.isActive()) {
        m_timer.stop();
        // Nobody is left to be told of a rollback while the storage is being closed; the log line says it.
        settle(commitOrRollBack());
    }
}

void TransactionAutomator::beginIfNeeded()
{
    if (m_timer.isActive())
        return;
    m_timer.start();
    try {
        // The write lock is taken here, where a checkpoint that holds it for a moment is waited for; a transaction
        // that began as a reader would be refused the lock at its first write without waiting.
        m_database->exec(QStringLiteral("BEGIN IMMEDIATE TRANSACTION"));
    } catch (const DataLayerException &) {
        // No transaction is open, so none may be committed at the end of the turn.
        m_timer.stop();
        throw;
    }
    // From here on nothing the server says may leave before this transaction is committed.
    CommitGate::hold([this] { rollBack(); }, [this] { commit(); });
}

void TransactionAutomator::commit()
{
    m_timer.stop();
    const bool committed = commitOrRollBack();
    if (!committed)
        emit rolledBack();
    settle(committed);
}

void TransactionAutomator::rollBack()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    execRollBack();
    emit rolledBack();
    settle(false);
}

bool TransactionAutomator::commitOrRollBack()
{
    try {
        m_database->exec(QStringLiteral("COMMIT"));
        return true;
    } catch (const DataLayerException &e) {
        qCritical().noquote() << "Cannot commit the transaction, its writes are rolled back:" << e.toString();
    }
    execRollBack();
    return false;
}

void TransactionAutomator::execRollBack()
{
    try {
        m_database->exec(QStringLiteral("ROLLBACK"));
    } catch (const DataLayerException &e) {
        // SQLite may have rolled the transaction back itself already (a full disk, an I/O error).
        qDebug().noquote() << "Rollback of the transaction:" << e.toString();
    }
}

void TransactionAutomator::settle(bool committed)
{
    // The caches have been told of a rollback first, so the failure answers that go out now read what the file
    // holds.
    if (committed)
        CommitGate::release();
    else
        CommitGate::discard();
}

} // namespace storage_impl

#include "transaction_automator.h"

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
        commitOrRollBack();
    }
}

void TransactionAutomator::beginIfNeeded()
{
    if (m_timer.isActive())
        return;
    m_timer.start();
    try {
        m_database->exec(QStringLiteral("BEGIN TRANSACTION"));
    } catch (const DataLayerException &) {
        // No transaction is open, so none may be committed at the end of the turn.
        m_timer.stop();
        throw;
    }
}

void TransactionAutomator::commit()
{
    m_timer.stop();
    if (!commitOrRollBack())
        emit rolledBack();
}

bool TransactionAutomator::commitOrRollBack()
{
    try {
        m_database->exec(QStringLiteral("COMMIT"));
        return true;
    } catch (const DataLayerException &e) {
        qCritical().noquote() << "Cannot commit the transaction, its writes are rolled back:" << e.toString();
    }
    try {
        m_database->exec(QStringLiteral("ROLLBACK"));
    } catch (const DataLayerException &e) {
        // SQLite may have rolled the transaction back itself already.
        qDebug().noquote() << "Rollback after the failed commit:" << e.toString();
    }
    return false;
}

} // namespace storage_impl

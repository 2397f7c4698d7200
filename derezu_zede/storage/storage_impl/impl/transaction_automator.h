#pragma once

#include <QObject>
#include <QTimer>

class SQLiteDatabase;

namespace storage_impl {

// Groups the writes of one event-loop turn into one transaction: the first write of a turn begins it, and a
// zero-millisecond timer commits it as soon as control is back in the event loop. A transaction is open
// exactly while the timer is active.
class TransactionAutomator : public QObject
{
    Q_OBJECT

public:
    explicit TransactionAutomator(SQLiteDatabase *database);
    // Commits an open transaction.
    ~TransactionAutomator() override;

    void beginIfNeeded();
    bool isTransactionOpen() const { return m_timer.isActive(); }

public slots:
    // Commits the open transaction. A commit that fails is rolled back and reported through rolledBack(),
    // so that the next turn starts from what the file really holds.
    void commit();

signals:
    void rolledBack();

private:
    // false when the commit failed and the transaction was rolled back.
    bool commitOrRollBack();

    SQLiteDatabase *m_database;
    QTimer m_timer;
};

} // namespace storage_impl

#pragma once

#include <QObject>
#include <QTimer>

class SQLiteDatabase;

namespace storage_impl {

// Groups the writes of one event-loop turn into one transaction: the first write of a turn begins it, and a
// zero-millisecond timer commits it as soon as control is back in the event loop. A transaction is open
// exactly while the timer is active. While it is open, the commit gate holds back what the server tells its
// clients; the commit lets that go out, a rollback turns it into failure answers.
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
    // Undoes the open transaction at once: a request failed halfway through its writes. Reported through
    // rolledBack() like a failed commit.
    void rollBack();

signals:
    void rolledBack();

private:
    // false when the commit failed and the transaction was rolled back.
    bool commitOrRollBack();
    void execRollBack();
    // Tells the commit gate how the transaction ended.
    void settle(bool committed);

    SQLiteDatabase *m_database;
    QTimer m_timer;
};

} // namespace storage_impl

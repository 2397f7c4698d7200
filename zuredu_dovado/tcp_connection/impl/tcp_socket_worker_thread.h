#pragma once

#include <QList>
#include <QThread>

namespace tcp_connection_impl {

class SharedMessageBatchReceiver;
class TcpSocketWorker;

// One of the threads on which the socket workers live: an event loop run under the execution monitor, so
// that a crash there becomes a crash report.
class TcpSocketWorkerThread : public QThread
{
    Q_OBJECT

public:
    TcpSocketWorkerThread();
    // Asks the event loop to quit and waits for the thread without a time limit.
    ~TcpSocketWorkerThread() override;

    // Lives on this thread; takes the batches of shared messages for the thread's workers.
    SharedMessageBatchReceiver *sharedMessageBatchReceiver() const { return m_sharedMessageBatchReceiver; }

protected:
    void run() override;

private:
    SharedMessageBatchReceiver *m_sharedMessageBatchReceiver;
};

// The process-wide set of worker threads, one per logical processor, made and started on first use and
// deleted at process exit.
const QList<TcpSocketWorkerThread *> &socketWorkerThreads();

// Moves a new worker (and its socket) to a thread chosen at random and queues its initialisation there.
void moveToRandomSocketWorkerThread(TcpSocketWorker *worker);

} // namespace tcp_connection_impl

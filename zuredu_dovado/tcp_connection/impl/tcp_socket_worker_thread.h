#pragma once

#include <QList>
#include <QThread>

#include <vector>

namespace tcp_connection_impl {

class SharedMessageBatchReceiver;
class TcpSocketWorker;

// One of the threads on which the socket workers live: an event loop run under the execution monitor, so
// that a crash there becomes a crash report. Its event dispatcher is an epoll set, made for thousands of sockets.
// The workers gather the frames of a turn of the loop and write them at its end: a connection that gets several
// messages in one turn gets them in one write.
class TcpSocketWorkerThread : public QThread
{
    Q_OBJECT

public:
    // cpuIndex: the CPU, among those the process may run on, that the thread keeps to (one thread per CPU).
    explicit TcpSocketWorkerThread(int cpuIndex);
    // Asks the event loop to quit and waits for the thread without a time limit.
    ~TcpSocketWorkerThread() override;

    // Lives on this thread; takes the batches of shared messages for the thread's workers.
    SharedMessageBatchReceiver *sharedMessageBatchReceiver() const { return m_sharedMessageBatchReceiver; }

    // Called on this thread: the worker's gathered frames are written at the end of the current turn. Returns the
    // worker's place in the list, for forgetFlush, or -1 when this thread's loop has no turn end (its own
    // dispatcher could not be made): the worker then writes at once.
    int scheduleFlush(TcpSocketWorker *worker);
    // Called on this thread by a worker deleted before the end of the turn.
    void forgetFlush(int slot, const TcpSocketWorker *worker);
    // Called on this thread: a number that stays the same for the whole of the loop's current turn. A turn hands out
    // the posted events, or the sockets' and timers' events of one wait; without a turn end, every call is a turn.
    quint64 currentTurn() { return m_hasTurnEnd ? m_endedTurns : ++m_endedTurns; }
    // Called on this thread: the output its workers gave their sockets in the current turn, and whether that has
    // used the turn's share. A broadcast of megabytes to the thread's many connections goes a slice to each beyond
    // that share and the rest on later turns, so that the other events of the thread (another user's request)
    // wait for a few slices, not for a megabyte to every connection.
    void addFedBytes(qint64 bytes);
    bool isTurnFeedSpent();
    static constexpr qint64 TurnFeedShare = 1048576;

protected:
    void run() override;

private:
    // The loop has ended a turn: counts it and writes the frames of the workers scheduled in it.
    void endTurn();

    SharedMessageBatchReceiver *m_sharedMessageBatchReceiver;
    int m_cpuIndex;
    bool m_hasTurnEnd = false;
    quint64 m_endedTurns = 0;
    quint64 m_fedTurn = 0;
    qint64 m_fedBytes = 0;
    // This thread's only: the workers to write at the end of this turn, and those being written now.
    std::vector<TcpSocketWorker *> m_scheduledFlushes;
    std::vector<TcpSocketWorker *> m_runningFlushes;
};

// The process-wide set of worker threads, one per logical processor the process may run on, each keeping to its
// own, made and started on first use and deleted at process exit.
const QList<TcpSocketWorkerThread *> &socketWorkerThreads();

// Returns when every worker thread has handled what was posted to it before the call, the deletions of the workers
// of closed connections among it. The application object's destructor calls it first, while Qt still delivers
// events: from the next step of that destructor on, Qt drops every event of every thread, deleteLater's too, and a
// worker whose deletion was still queued would never be deleted.
void handlePostedEventsOfSocketWorkerThreads();

// Moves a new worker (and its socket) to a thread chosen at random and queues its initialisation there.
void moveToRandomSocketWorkerThread(TcpSocketWorker *worker);

} // namespace tcp_connection_impl

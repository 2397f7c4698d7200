#pragma once

#include <QEvent>
#include <QList>
#include <QObject>
#include <QSharedPointer>

#include <vector>

class SharedOutgoingMessage;

namespace tcp_connection_impl {

class TcpSocketWorker;

// Hands one shared message to many workers with one posted event per worker thread: every event posted to a
// thread wakes it, and a wake-up per connection cost a broadcast to thousands of connections more than all the
// rest of it. Main thread only.
void sendSharedToWorkers(const QSharedPointer<const SharedOutgoingMessage> &message,
                         const QList<TcpSocketWorker *> &workers);
// Tells every worker thread that a message encoded on the pool has its frames: the workers that hold output aside
// for it take what is ready. Main thread.
void announceEncodedFrames();

// Lives on one worker thread and hands each batch posted to it to the batch's workers, in order. The workers of a
// batch are alive when it arrives: a worker is deleted only by a deferred deletion that its connection posts to
// the same thread later than any batch it was part of.
class SharedMessageBatchReceiver : public QObject
{
    Q_OBJECT

public:
    SharedMessageBatchReceiver() = default;
    ~SharedMessageBatchReceiver() override;

    bool event(QEvent *event) override;

    // Called on this thread by a worker that holds output aside until a message has its frames, and by one that no
    // longer does or is deleted.
    void addHoldingWorker(TcpSocketWorker *worker);
    void removeHoldingWorker(TcpSocketWorker *worker);
    // Does nothing: a blocking call of it by name returns once the thread has handled what was posted before.
    Q_INVOKABLE void handlePostedEvents() {}

private:
    // This thread's workers with output held aside; few, and each listed once.
    std::vector<TcpSocketWorker *> m_holdingWorkers;
};

} // namespace tcp_connection_impl

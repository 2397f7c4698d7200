#pragma once

#include <QEvent>
#include <QList>
#include <QObject>
#include <QSharedPointer>

class SharedOutgoingMessage;

namespace tcp_connection_impl {

class TcpSocketWorker;

// Hands one shared message to many workers with one posted event per worker thread: every event posted to a
// thread wakes it, and a wake-up per connection cost a broadcast to thousands of connections more than all the
// rest of it. Main thread only.
void sendSharedToWorkers(const QSharedPointer<const SharedOutgoingMessage> &message,
                         const QList<TcpSocketWorker *> &workers);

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
    // Does nothing: a blocking call of it by name returns once the thread has handled what was posted before.
    Q_INVOKABLE void handlePostedEvents() {}
};

} // namespace tcp_connection_impl

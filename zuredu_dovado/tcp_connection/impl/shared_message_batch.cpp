#include "shared_message_batch.h"

#include "shared_outgoing_message.h"
#include "tcp_socket_worker.h"
#include "tcp_socket_worker_thread.h"
#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>

#include <algorithm>

namespace tcp_connection_impl {

namespace {

const QEvent::Type kBatchEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kFramesEncodedEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class SharedMessageBatchEvent : public QEvent
{
public:
    explicit SharedMessageBatchEvent(const QSharedPointer<const SharedOutgoingMessage> &message)
        : QEvent(kBatchEventType)
        , m_message(message)
    {
    }

    QSharedPointer<const SharedOutgoingMessage> m_message;
    QList<TcpSocketWorker *> m_workers;
};

void postBatch(QThread *workersThread, SharedMessageBatchEvent *batch)
{
    auto *thread = qobject_cast<TcpSocketWorkerThread *>(workersThread);
    if (thread == nullptr) {
        qCritical() << "A socket worker outside the socket worker threads; the message is not sent to it.";
        delete batch;
        return;
    }
    TsanAnnotations::release(batch); // read and deleted on the worker's thread
    QCoreApplication::postEvent(thread->sharedMessageBatchReceiver(), batch);
}

} // namespace

void sendSharedToWorkers(const QSharedPointer<const SharedOutgoingMessage> &message,
                         const QList<TcpSocketWorker *> &workers)
{
    // Each worker tells when it has its frame; a batch that reaches no worker leaves the message held until it goes.
    message->addRecipients(workers.size());
    // A message for one connection (an answer, mostly) has one batch: no grouping by thread.
    if (workers.size() == 1) {
        auto *batch = new SharedMessageBatchEvent(message);
        batch->m_workers.append(workers.first());
        postBatch(workers.first()->thread(), batch);
        return;
    }
    QHash<QThread *, SharedMessageBatchEvent *> batches;
    for (TcpSocketWorker *worker : workers) {
        SharedMessageBatchEvent *&batch = batches[worker->thread()];
        if (batch == nullptr)
            batch = new SharedMessageBatchEvent(message);
        batch->m_workers.append(worker);
    }
    for (auto it = batches.cbegin(); it != batches.cend(); ++it)
        postBatch(it.key(), it.value());
}

void announceEncodedFrames()
{
    for (TcpSocketWorkerThread *thread : socketWorkerThreads()) {
        auto *event = new QEvent(kFramesEncodedEventType);
        // Read on the worker's thread, as a batch is: its dispatcher's own annotation covers only what was posted
        // before the wake-up it takes, and a turn begun before this post's wake-up may take the event too.
        TsanAnnotations::release(event);
        QCoreApplication::postEvent(thread->sharedMessageBatchReceiver(), event);
    }
}

void SharedMessageBatchReceiver::addHoldingWorker(TcpSocketWorker *worker)
{
    if (std::find(m_holdingWorkers.begin(), m_holdingWorkers.end(), worker) == m_holdingWorkers.end())
        m_holdingWorkers.push_back(worker);
}

void SharedMessageBatchReceiver::removeHoldingWorker(TcpSocketWorker *worker)
{
    m_holdingWorkers.erase(std::remove(m_holdingWorkers.begin(), m_holdingWorkers.end(), worker),
                           m_holdingWorkers.end());
}

SharedMessageBatchReceiver::~SharedMessageBatchReceiver()
{
    TsanAnnotations::acquire(this); // made on the main thread, deleted on its own
}

bool SharedMessageBatchReceiver::event(QEvent *event)
{
    // Before anything of the event is read: a batch is filled on the main thread (for other events the
    // annotation orders nothing).
    TsanAnnotations::acquire(event);
    if (event->type() == kFramesEncodedEventType) {
        // A worker that has taken all it held leaves the list as it does: a copy is walked, and each entry is
        // looked up again before it is used.
        const std::vector<TcpSocketWorker *> holding = m_holdingWorkers;
        for (TcpSocketWorker *worker : holding) {
            if (std::find(m_holdingWorkers.begin(), m_holdingWorkers.end(), worker) != m_holdingWorkers.end())
                worker->takeEncodedOutput();
        }
        return true;
    }
    if (event->type() != kBatchEventType)
        return QObject::event(event);
    TsanAnnotations::acquire(this); // made on the main thread
    const auto *batch = static_cast<const SharedMessageBatchEvent *>(event);
    for (TcpSocketWorker *worker : batch->m_workers)
        worker->sendSharedToClient(batch->m_message);
    return true;
}

} // namespace tcp_connection_impl

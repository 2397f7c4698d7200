#include "tcp_socket_worker_thread.h"

#include "epoll_event_dispatcher.h"
#include "execution_monitor.h"
#include "green_timer.h"
#include "shared_message_batch.h"
#include "socket_thread_links.h"
#include "socket_worker_threads.h"
#include "string_util.h"
#include "tcp_socket_worker.h"
#include "thread_affinity.h"
#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QSslSocket>

#include <openssl/crypto.h>

#include <bit>

namespace tcp_connection_impl {

TcpSocketWorkerThread::TcpSocketWorkerThread(int cpuIndex)
    : m_sharedMessageBatchReceiver(new SharedMessageBatchReceiver)
    , m_cpuIndex(cpuIndex)
{
    auto *dispatcher = new EpollEventDispatcher;
    if (dispatcher->isValid()) {
        dispatcher->setTurnEndHandler([this] { endTurn(); });
        setEventDispatcher(dispatcher);
        m_hasTurnEnd = true;
    } else {
        delete dispatcher; // Qt's own dispatcher then, and every frame written at once
    }
    TsanAnnotations::release(m_sharedMessageBatchReceiver);
    m_sharedMessageBatchReceiver->moveToThread(this);
    setObjectName(StringUtil::shortClassNameFromFullMethodName(
                      QStringLiteral("tcp_connection_impl::TcpSocketWorkerThread::TcpSocketWorkerThread"))
                  + QStringLiteral("-") + QString::number(reinterpret_cast<quintptr>(this), 16));
}

TcpSocketWorkerThread::~TcpSocketWorkerThread()
{
    quit();
    wait();
    TsanAnnotations::acquire(this); // everything the thread did, which wait() orders invisibly to the sanitizer
    // Nothing runs on the thread any more.
    delete m_sharedMessageBatchReceiver;
}

int TcpSocketWorkerThread::scheduleFlush(TcpSocketWorker *worker)
{
    if (!m_hasTurnEnd)
        return -1;
    m_scheduledFlushes.push_back(worker);
    return static_cast<int>(m_scheduledFlushes.size() - 1);
}

void TcpSocketWorkerThread::forgetFlush(int slot, const TcpSocketWorker *worker)
{
    if (slot >= 0 && static_cast<size_t>(slot) < m_scheduledFlushes.size()
        && m_scheduledFlushes[static_cast<size_t>(slot)] == worker)
        m_scheduledFlushes[static_cast<size_t>(slot)] = nullptr;
}

void TcpSocketWorkerThread::endTurn()
{
    ++m_endedTurns;
    if (m_scheduledFlushes.empty())
        return;
    // Writing schedules nothing, but a worker scheduled from here on belongs to the next list.
    m_runningFlushes.swap(m_scheduledFlushes);
    for (TcpSocketWorker *worker : m_runningFlushes) {
        if (worker != nullptr)
            worker->writeScheduledFrames();
    }
    m_runningFlushes.clear();
}

void TcpSocketWorkerThread::addFedBytes(qint64 bytes)
{
    const quint64 turn = currentTurn();
    if (turn != m_fedTurn) {
        m_fedTurn = turn;
        m_fedBytes = 0;
    }
    m_fedBytes += bytes;
}

bool TcpSocketWorkerThread::isTurnFeedSpent()
{
    return m_hasTurnEnd && m_fedTurn == m_endedTurns && m_fedBytes >= TurnFeedShare;
}

void TcpSocketWorkerThread::run()
{
    // The threads are made one per CPU: kept each to its own, no two of them queue on one CPU while another CPU
    // runs the newcomers' low-weight work.
    ThreadAffinity::keepCurrentThreadToCpu(m_cpuIndex);
    ExecutionMonitor::execute([this] { exec(); });
    TsanAnnotations::release(this);
    // The TLS sockets of this thread leave per-thread state in OpenSSL; free it now rather than rely on the
    // library's thread-exit hook, which at process exit may already be gone.
    OPENSSL_thread_stop();
}

namespace {

class SocketWorkerThreads
{
public:
    SocketWorkerThreads()
    {
        // The threads end when this object is destroyed at the process's exit, and statics go in the reverse order
        // of their making. What the threads still use as they end is made first, so that it is gone only after
        // them: Qt's TLS backend with OpenSSL, whose clean-up would otherwise come first and leave the per-thread
        // state of their TLS sockets behind, and the green timers' per-thread storage, which deletes each thread's
        // timer context when that thread ends. The threads are made with the connection pool, which may come
        // before either.
        QSslSocket::supportsSsl();
        GreenTimer().start(0);
        const int count = std::max(QThread::idealThreadCount(), 1);
        for (int i = 0; i < count; ++i) {
            auto *thread = new TcpSocketWorkerThread(i);
            thread->start(QThread::InheritPriority);
            m_threads.append(thread);
        }
        qAddPostRoutine(&handlePostedEventsOfSocketWorkerThreads);
    }
    ~SocketWorkerThreads() { qDeleteAll(m_threads); }

    QList<TcpSocketWorkerThread *> m_threads;
};

} // namespace

const QList<TcpSocketWorkerThread *> &socketWorkerThreads()
{
    static SocketWorkerThreads threads; // thread-safe one-time initialisation
    return threads.m_threads;
}

void handlePostedEventsOfSocketWorkerThreads()
{
    // A thread handles its posted events in order: when the empty call returns, everything before it was handled.
    // By name: a call of a function object would be read on the worker's thread from the calling thread's stack,
    // through Qt's queue, which ThreadSanitizer does not see.
    for (TcpSocketWorkerThread *thread : socketWorkerThreads()) {
        if (thread->isRunning())
            QMetaObject::invokeMethod(thread->sharedMessageBatchReceiver(), "handlePostedEvents",
                                      Qt::BlockingQueuedConnection);
    }
}

void moveToRandomSocketWorkerThread(TcpSocketWorker *worker)
{
    QThread *thread = randomSocketWorkerThread();
    TsanAnnotations::release(worker);
    // Posted before the move, the initialization travels ahead of the events of the worker's children, which the
    // move posts after it: among them the re-enabling of the socket's notifiers, which has the thread watch the
    // descriptor. So the thread takes the worker over before it touches the socket.
    QMetaObject::invokeMethod(worker, &TcpSocketWorker::initialize, Qt::QueuedConnection);
    SocketThreadLinks::cutBeforeHandOver(worker);
    worker->moveToThread(thread);
}

} // namespace tcp_connection_impl

QThread *randomSocketWorkerThread()
{
    const QList<tcp_connection_impl::TcpSocketWorkerThread *> &threads = tcp_connection_impl::socketWorkerThreads();
    const auto count = static_cast<quint64>(threads.size());
    const quint64 mask = std::bit_ceil(count) - 1;
    quint64 index = 0;
    do {
        index = QRandomGenerator::global()->generate64() & mask;
    } while (index >= count);
    return threads.at(static_cast<qsizetype>(index));
}

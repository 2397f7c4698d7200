// How a socket worker shares its thread: it takes one frame of a connection a turn, so the other connections on the
// thread are not kept waiting while one client's frames are decoded.

#include "data_frame.h"
#include "impl/tcp_socket_worker.h"
#include "impl/tcp_socket_worker_thread.h"
#include "peer_log_limiter.h"
#include "server_error_event.h"
#include "tcp_connection_fixture.h"
#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <map>

using client_server_protocol::ServerErrorEvent;
using tcp_connection_impl::TcpSocketWorker;

namespace {

// Lives on one worker thread and counts the passes of the thread's event loop: once started, it posts itself again
// each time it is handled, and an event posted while the loop hands out its posted events waits for the next pass.
// So it is handled once a pass, between the turns the thread gives its connections.
class PassCounter : public QObject
{
public:
    explicit PassCounter(QThread *thread) { moveToThread(thread); }

    // From any thread; the first call starts the counting.
    void start()
    {
        if (!m_isStarted.exchange(true))
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    // The next handling is the last.
    void stop() { m_isStopped = true; }
    int passes() const { return m_passes.load(); }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++m_passes;
        if (!m_isStopped.load())
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        return true;
    }

private:
    std::atomic<bool> m_isStarted{false};
    std::atomic<bool> m_isStopped{false};
    std::atomic<int> m_passes{0};
};

// While it lives, each line the socket workers write about a frame they refuse is noted with the pass of its
// thread's loop in which it was written. The first such line on a thread starts that thread's counter.
class RefusalPasses
{
public:
    RefusalPasses()
    {
        for (tcp_connection_impl::TcpSocketWorkerThread *thread : tcp_connection_impl::socketWorkerThreads())
            m_counters.emplace(thread, std::make_unique<PassCounter>(thread));
        m_previousHandler = qInstallMessageHandler(&RefusalPasses::handle);
        // The workers' threads read it as they log, through Qt's handler, ordered after the client's bytes only by
        // the kernel's socket, which the thread sanitizer does not see: published with everything made above. A line
        // written before is left out.
        TsanAnnotations::release(this);
        s_instance.store(this, std::memory_order_release);
    }
    ~RefusalPasses()
    {
        qInstallMessageHandler(m_previousHandler);
        s_instance.store(nullptr, std::memory_order_release);
        for (auto &[thread, counter] : m_counters)
            counter->stop();
        tcp_connection_impl::handlePostedEventsOfSocketWorkerThreads();
        // Each counter goes on its own thread, after its last pass.
        for (auto &[thread, counter] : m_counters)
            counter.release()->deleteLater();
        tcp_connection_impl::handlePostedEventsOfSocketWorkerThreads();
    }

    // How many refusals were written in each pass that had any.
    QList<int> refusalsPerPass() const
    {
        const QMutexLocker locker(&m_mutex);
        std::map<std::pair<QThread *, int>, int> counts;
        for (const auto &refusal : m_refusals)
            ++counts[refusal];
        QList<int> result;
        for (const auto &[pass, count] : counts)
            result.append(count);
        return result;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        RefusalPasses *self = s_instance.load(std::memory_order_acquire);
        if (self == nullptr)
            return;
        TsanAnnotations::acquire(self);
        const auto found = self->m_counters.find(QThread::currentThread());
        if (found != self->m_counters.end() && text.contains(QLatin1String("Cannot create NetworkMessage"))) {
            found->second->start();
            const QMutexLocker locker(&self->m_mutex);
            self->m_refusals.append({found->first, found->second->passes()});
        }
        self->m_previousHandler(type, context, text);
    }

    static inline std::atomic<RefusalPasses *> s_instance{nullptr};
    std::map<QThread *, std::unique_ptr<PassCounter>> m_counters;
    QtMessageHandler m_previousHandler = nullptr;
    mutable QMutex m_mutex;
    QList<std::pair<QThread *, int>> m_refusals;
};

class TcpSocketWorkerTurnsTest : public TcpConnectionFixture
{ };

} // namespace

// One write of frames the server refuses, as many as it lets pass, and a message behind them. The thread takes one
// frame of the connection a turn, the others' frames between them: each refusal comes in a pass of its own. Taken in
// one turn, they kept the thread from everything else until the last of them.
TEST_F(TcpSocketWorkerTurnsTest, AConnectionsFramesAreTakenOneATurn)
{
    FramedTestClient *client = connectClient();
    ASSERT_NE(client, nullptr);
    connectionAt(0)->setUserSessionId("session");
    constexpr int kRefusedFrames = TcpSocketWorker::MaxRefusedFrames - 1;
    const QByteArray refused = DataFrame(QByteArray::fromHex("0500 0601000000")).toByteArray(); // no type 5 exists
    // Every refusal written, so that each can be placed in its pass.
    PeerLogLimiter::instance().reset();
    PeerLogLimiter::instance().setLimits(100, PeerLogLimiter::DefaultWindowMsec);
    const auto restoreLimits = qScopeGuard([] {
        PeerLogLimiter::instance().setLimits(PeerLogLimiter::DefaultMaxLinesPerWindow,
                                             PeerLogLimiter::DefaultWindowMsec);
        PeerLogLimiter::instance().reset();
    });
    QList<int> perPass;
    {
        RefusalPasses passes;
        client->sendRaw(refused.repeated(kRefusedFrames)
                        + DataFrame(ServerErrorEvent("after").toByteArray(false)).toByteArray());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_received.isEmpty(); }, waitCeilingMs(20000)));
        perPass = passes.refusalsPerPass();
    }
    EXPECT_EQ(m_received[0].explanation, "after");
    EXPECT_EQ(perPass, QList<int>(kRefusedFrames, 1));
    EXPECT_TRUE(client->isConnected());
}

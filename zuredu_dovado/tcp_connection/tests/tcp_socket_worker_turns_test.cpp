// How a socket worker shares its thread: frames the server refuses take no more of a turn than messages do, so the
// other connections on the thread are not kept waiting while one client's refused frames are decoded.

#include "data_frame.h"
#include "impl/tcp_socket_worker.h"
#include "impl/tcp_socket_worker_thread.h"
#include "server_error_event.h"
#include "tcp_connection_fixture.h"
#include "tsan_annotations.h"
#include "wide_ping_frame.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QEvent>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <limits>

using client_server_protocol::ServerErrorEvent;
using tcp_connection_impl::TcpSocketWorker;

namespace {

// Lives on one worker thread and counts the turns of the thread's loop it sees: one probe is out at a time, and each
// one is handled on the turn after the one it was posted in, behind what the thread was given before it.
class TurnProbe : public QObject
{
public:
    explicit TurnProbe(QThread *thread) { moveToThread(thread); }
    // Deleted on its thread, after the main thread's last look.
    ~TurnProbe() override { TsanAnnotations::acquire(this); }

    // Main thread: posts the next probe once the last one has come back.
    void post()
    {
        if (m_isOut.exchange(true))
            return;
        TsanAnnotations::release(this);
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    int handled() const { return m_handled.load(); }

protected:
    bool event(QEvent *event) override
    {
        TsanAnnotations::acquire(this);
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++m_handled;
        m_isOut = false;
        return true;
    }

private:
    std::atomic<bool> m_isOut{false};
    std::atomic<int> m_handled{0};
};

class TcpSocketWorkerTurnsTest : public TcpConnectionFixture
{
};

} // namespace

// One write of refused frames and a message behind them. Every worker thread is probed meanwhile: each, the one of
// the refusing connection included, goes on turning while the frames are decoded. Taken in one turn, they kept
// that thread from everything else until the last of them.
TEST_F(TcpSocketWorkerTurnsTest, RefusedFramesTakeNoMoreOfTheirThreadATurnThanMessagesDo)
{
    // Each frame costs what a message of 8 MiB may cost to decode: under ThreadSanitizer too long for the run.
    if (TsanAnnotations::kEnabled)
        GTEST_SKIP() << "runs in the ASan build";
    FramedTestClient *client = connectClient();
    ASSERT_NE(client, nullptr);
    // Frames of 8 MiB from now on, and reads of 256 KiB.
    connectionAt(0)->setUserSessionId("session");
    constexpr int kRefusedFrames = 48;
    // A few KiB each, inflated and walked before they are refused.
    const QByteArray refused = widePingFrame(1, 0, DataFrame::MaxElementCount + 1);
    QByteArray flood;
    for (int i = 0; i < kRefusedFrames; ++i)
        flood += refused;
    ASSERT_LT(flood.size(), TcpSocketWorker::SocketReadBufferSize);

    std::vector<std::unique_ptr<TurnProbe>> probes;
    for (tcp_connection_impl::TcpSocketWorkerThread *thread : tcp_connection_impl::socketWorkerThreads())
        probes.push_back(std::make_unique<TurnProbe>(thread));
    QTimer prober;
    QObject::connect(&prober, &QTimer::timeout, &prober, [&] {
        for (const auto &probe : probes)
            probe->post();
    });
    prober.start(2);
    // Each probe goes on its own thread, once nothing is posted to it any more.
    const auto dropProbes = qScopeGuard([&] {
        prober.stop();
        tcp_connection_impl::handlePostedEventsOfSocketWorkerThreads();
        for (auto &probe : probes) {
            TsanAnnotations::release(probe.get());
            probe.release()->deleteLater();
        }
        tcp_connection_impl::handlePostedEventsOfSocketWorkerThreads();
    });

    QList<int> handledBefore;
    for (const auto &probe : probes)
        handledBefore.append(probe->handled());
    client->sendRaw(flood + DataFrame(ServerErrorEvent("after").toByteArray(false)).toByteArray());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_received.isEmpty(); }, waitCeilingMs(120000)));
    int fewestTurns = std::numeric_limits<int>::max();
    for (qsizetype i = 0; i < qsizetype(probes.size()); ++i)
        fewestTurns = std::min(fewestTurns, probes.at(size_t(i))->handled() - handledBefore.at(i));
    EXPECT_EQ(m_received[0].explanation, "after");
    // At most four frames a turn, so every thread, the refusing connection's too, turns again and again while the
    // frames are decoded (three times or more in this build); taken in one turn, they left its other connections
    // only the turn after the last frame.
    EXPECT_GE(fewestTurns, 2);
    EXPECT_TRUE(client->isConnected());
}

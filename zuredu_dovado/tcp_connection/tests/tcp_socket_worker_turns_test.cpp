// How a socket worker shares its thread: frames the server refuses take no more of a turn than messages do, so the
// other connections on the thread are not kept waiting while one client's refused frames are decoded.

#include "data_frame.h"
#include "impl/tcp_socket_worker.h"
#include "impl/tcp_socket_worker_thread.h"
#include "server_error_event.h"
#include "tcp_connection_fixture.h"
#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <zlib.h>

using client_server_protocol::NetworkMessageType;
using client_server_protocol::ServerErrorEvent;

namespace {

qint64 nowNsec()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Lives on one worker thread and records how long an event posted to it waits there: as long as a connection on the
// thread waits for its turn.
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
        m_postedNsec = nowNsec();
        TsanAnnotations::release(this);
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    // The longest wait, a probe still out counted with its wait so far.
    qint64 longestWaitMsec() const
    {
        const qint64 out = m_isOut.load() ? nowNsec() - m_postedNsec.load() : 0;
        return std::max(out, m_longestNsec.load()) / 1000000;
    }

protected:
    bool event(QEvent *event) override
    {
        TsanAnnotations::acquire(this);
        if (event->type() != QEvent::User)
            return QObject::event(event);
        m_longestNsec = std::max(m_longestNsec.load(), nowNsec() - m_postedNsec.load());
        m_isOut = false;
        return true;
    }

private:
    std::atomic<bool> m_isOut{false};
    std::atomic<qint64> m_postedNsec{0};
    std::atomic<qint64> m_longestNsec{0};
};

// A frame of 8 KiB whose compressed arguments inflate past what a frame may carry: inflated to 8 MiB, then refused.
QByteArray refusedInflatingFrame()
{
    const QByteArray zeros(DataFrame::MaxDataLength + 1, '\0');
    uLongf size = compressBound(static_cast<uLong>(zeros.size()));
    QByteArray deflated(static_cast<qsizetype>(size), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef *>(deflated.data()), &size, reinterpret_cast<const Bytef *>(zeros.constData()),
             static_cast<uLong>(zeros.size()));
    deflated.resize(static_cast<qsizetype>(size));
    QByteArray payload(8, '\0');
    qToLittleEndian<quint16>(quint16(NetworkMessageType::NetworkMessageWithCompressedArgsDataMark), payload.data());
    qToLittleEndian<quint16>(quint16(NetworkMessageType::ServerErrorEvent), payload.data() + 2);
    qToBigEndian<quint32>(100, payload.data() + 4);
    return DataFrame(payload + deflated).toByteArray();
}

class TcpSocketWorkerTurnsTest : public TcpConnectionFixture
{
};

} // namespace

// One write of refused frames and a message behind them. Every worker thread is probed meanwhile: none, the one of
// the refusing connection included, waits for more than a few of the frames. Taken in one turn, they kept that
// thread from everything else until the last of them.
TEST_F(TcpSocketWorkerTurnsTest, RefusedFramesTakeNoMoreOfTheirThreadATurnThanMessagesDo)
{
    FramedTestClient *client = connectClient();
    ASSERT_NE(client, nullptr);
    // Frames of 8 MiB from now on.
    connectionAt(0)->setUserSessionId("session");
    constexpr int kRefusedFrames = 100;
    const QByteArray refused = refusedInflatingFrame();
    QByteArray flood;
    for (int i = 0; i < kRefusedFrames; ++i)
        flood += refused;
    // All of them fit in what one turn of the worker reads.
    ASSERT_LT(flood.size(), 8 * tcp_connection_impl::TcpSocketWorker::SocketReadBufferSize);

    std::vector<std::unique_ptr<TurnProbe>> probes;
    for (tcp_connection_impl::TcpSocketWorkerThread *thread : tcp_connection_impl::socketWorkerThreads())
        probes.push_back(std::make_unique<TurnProbe>(thread));
    QTimer prober;
    QObject::connect(&prober, &QTimer::timeout, &prober, [&] {
        for (const auto &probe : probes)
            probe->post();
    });
    prober.start(2);

    QElapsedTimer sinceSent;
    sinceSent.start();
    client->sendRaw(flood + DataFrame(ServerErrorEvent("after").toByteArray(false)).toByteArray());
    ASSERT_TRUE(waitForReceived(1));
    const qint64 allFramesMsec = sinceSent.elapsed();
    prober.stop();
    qint64 longestWaitMsec = 0;
    for (const auto &probe : probes)
        longestWaitMsec = std::max(longestWaitMsec, probe->longestWaitMsec());
    EXPECT_EQ(m_received[0].explanation, "after");
    // A turn takes at most four of the frames; a probe may wait for the turn under way, the one posted before it
    // and one the socket's news of input started: a few turns of the frames', not most of them.
    EXPECT_LT(longestWaitMsec * 3, allFramesMsec)
        << "a thread waited " << longestWaitMsec << " ms of the " << allFramesMsec << " ms the frames took";
    EXPECT_TRUE(client->isConnected());
    // Each probe goes on its own thread, once nothing is posted to it any more.
    tcp_connection_impl::handlePostedEventsOfSocketWorkerThreads();
    for (auto &probe : probes) {
        TsanAnnotations::release(probe.get());
        probe.release()->deleteLater();
    }
    tcp_connection_impl::handlePostedEventsOfSocketWorkerThreads();
}

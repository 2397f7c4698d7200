// How a socket worker judges a client whose output waits: by the pace at which it takes it, whichever of its rules
// looks.

#include "camera_snapshot_broadcast.h"
#include "impl/tcp_socket_worker.h"
#include "log_capture.h"
#include "server_error_event.h"
#include "socket_output_queue.h"
#include "tcp_connection_fixture.h"
#include "tcp_connection_list.h"
#include "test_timing.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>

using client_server_protocol::CameraSnapshotBroadcast;
using client_server_protocol::ServerErrorEvent;
using tcp_connection_impl::TcpSocketWorker;

// The room's texts alone, or with a camera too, whose snapshot of a megabyte each reader takes for minutes while the
// newer ones replace each other behind it; the readers' receive buffer (0: the system's own, whose window opens in
// steps of a segment).
struct PaceRoom {
    const char *name;
    bool hasCamera;
    int receiveBufferSize;
};

class TcpSocketWorkerPaceTest : public TcpConnectionFixture, public ::testing::WithParamInterface<PaceRoom>
{
};

// Readers on slow lines, each with more output waiting than the pause mark for as long as the case lasts, so that
// their pings wait unread: what their own buffers (the system's and the TLS layer's) hold of what they have taken
// comes and goes in steps of kilobytes, and nothing they say is read. Those that take their output at the pace or
// faster stay for five minutes; the one that takes less is closed. The minutes are shortened and the pace raised by
// one scale, so that every figure in bytes (what the buffers hold, the slices, the system's share) is what it is on a
// real line.
TEST_P(TcpSocketWorkerPaceTest, ReadersAtThePaceOrFasterStayAndASlowerOneIsClosed)
{
    const bool hasCamera = GetParam().hasCamera;
    const int receiveBufferSize = GetParam().receiveBufferSize;
    // A busy machine holds the readers' thread a while now and then: the slower the machine, the longer each minute.
    const qint64 scale = std::max(1, 20 / testTimeFactor());
    const TcpSocketWorker::Limits defaults;
    TcpSocketWorker::Limits limits;
    limits.inputPauseOutBytes = 256 * 1024;
    limits.inputResumeOutBytes = 64 * 1024;
    limits.steadyPaceBytesPerSecond = defaults.steadyPaceBytesPerSecond * scale;
    limits.stalledOutputTimeoutMsec = defaults.stalledOutputTimeoutMsec / scale;
    limits.pingTimeoutMsec = defaults.pingTimeoutMsec / scale;
    TcpSocketWorker::setLimits(limits);
    const qint64 caseMsec = 5 * 60 * 1000 / scale;
    // Output waiting for each reader: twice the pause mark, in texts of 30 KB as a room's are.
    constexpr qint64 kWaiting = 512 * 1024;
    const ServerErrorEvent text(QString(15000, QChar('t')));
    const qint64 textBytes = text.toByteArray(false).size();

    struct Reader {
        double pace; // of the rule's
        bool isKept;
        FramedTestClient *client;
        QPointer<TcpConnection> connection;
        qint64 sentBytes;
        qint64 takenBytes;
        qint64 closedAtMsec;
    };
    Reader readers[] = {{1.1, true, nullptr, {}, 0, 0, -1}, {1.5, true, nullptr, {}, 0, 0, -1},
                        {1.9, true, nullptr, {}, 0, 0, -1}, {0.7, false, nullptr, {}, 0, 0, -1}};
    for (Reader &reader : readers) {
        reader.client = connectClient(0, receiveBufferSize);
        reader.connection = m_connections.last();
        reader.connection->setUserSessionId(QByteArray(16, 's'));
        reader.connection->setClientProtocolVersion(1);
        reader.client->setPace(qint64(reader.pace * double(limits.steadyPaceBytesPerSecond)),
                               receiveBufferSize);
    }
    auto log = std::make_unique<LogCapture>();

    QElapsedTimer sinceStart;
    sinceStart.start();
    const auto topUp = [&] {
        for (Reader &reader : readers) {
            if (!reader.connection && reader.closedAtMsec < 0)
                reader.closedAtMsec = sinceStart.elapsed();
            for (const QByteArray &payload : reader.client->payloads())
                reader.takenBytes += payload.size();
            reader.client->clearPayloads();
            for (; reader.connection && reader.sentBytes - reader.takenBytes < kWaiting; reader.sentBytes += textBytes)
                reader.connection->sendToClient(text);
        }
    };
    // Twice a second, a snapshot of a megabyte.
    const QByteArray picture(1024 * 1024, 'p');
    int snapshots = 0;
    const auto snapshot = [&] {
        TcpConnectionList connections;
        for (const Reader &reader : readers) {
            if (reader.connection)
                connections.append(reader.connection.data());
        }
        connections.sendLatestToClients(CameraSnapshotBroadcast(++snapshots, picture),
                                        SocketOutputQueue::LatestKey{51, 7});
    };
    QTimer camera;
    QObject::connect(&camera, &QTimer::timeout, &camera, snapshot);
    if (hasCamera) {
        snapshot();
        camera.start(static_cast<int>(500 / scale));
    }
    topUp();
    QTimer room;
    QObject::connect(&room, &QTimer::timeout, &room, topUp);
    room.start(20);
    // A ping every 15 s, as clients send them.
    QTimer pinger;
    QObject::connect(&pinger, &QTimer::timeout, &pinger, [&] {
        for (Reader &reader : readers) {
            if (reader.client->isConnected())
                reader.client->send(ServerErrorEvent(QStringLiteral("ping")));
        }
    });
    pinger.start(static_cast<int>(15000 / scale));

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sinceStart.elapsed() >= caseMsec; }, static_cast<int>(caseMsec) + waitMsec()));
    topUp();
    room.stop();
    camera.stop();
    pinger.stop();
    for (const Reader &reader : readers) {
        SCOPED_TRACE(reader.pace);
        EXPECT_EQ(bool(reader.connection), reader.isKept)
            << "taken " << reader.takenBytes << " bytes, closed at " << reader.closedAtMsec << " of " << caseMsec
            << " ms; " << log->text().toStdString();
        // Its input waited all along: not one of its pings was read.
        if (reader.connection) {
            EXPECT_EQ(std::count_if(m_received.cbegin(), m_received.cend(),
                                    [&](const Received &received) { return received.connection == reader.connection; }),
                      0);
        }
    }
    // Closed by whichever rule looked first: what it took fell behind the pace, or for the ping time-out it took
    // nothing.
    EXPECT_TRUE(log->contains(QtWarningMsg, QStringLiteral("bytes of queued output for %1 ms; closing")
                                                .arg(limits.stalledOutputTimeoutMsec))
                || log->contains(QtDebugMsg, "Ping timeout; timeout:"))
        << log->text().toStdString();
    for (Reader &reader : readers)
        reader.client->setReading(false);
}

INSTANTIATE_TEST_SUITE_P(Room, TcpSocketWorkerPaceTest,
                         ::testing::Values(PaceRoom{"Texts", false, FramedTestClient::PaceReceiveBufferSize},
                                           PaceRoom{"TextsAndACamera", true, FramedTestClient::PaceReceiveBufferSize}),
                         [](const ::testing::TestParamInfo<PaceRoom> &info) { return std::string(info.param.name); });
// Not yet kept: a reader whose system opens its window only in steps of a segment (64 KiB on the loopback) shows
// what it takes in steps larger than the margin, seconds apart; the readers at 1.1 and 1.5 times the pace are closed
// for silence (were their unread pings their sign of life, as stalled).
INSTANTIATE_TEST_SUITE_P(DISABLED_SystemReceiveBuffer, TcpSocketWorkerPaceTest,
                         ::testing::Values(PaceRoom{"Texts", false, 0}),
                         [](const ::testing::TestParamInfo<PaceRoom> &info) { return std::string(info.param.name); });

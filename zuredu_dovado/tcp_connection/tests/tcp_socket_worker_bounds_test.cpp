// The bounds of one framed-protocol connection: output backpressure, the limits of a connection that has not
// logged in, the time a frame may take and the log lines about a peer's bad input.

#include "answer_place.h"
#include "camera_snapshot_broadcast.h"
#include "data_frame.h"
#include "impl/tcp_socket_worker.h"
#include "impl/tcp_socket_worker_thread.h"
#include "log_capture.h"
#include "output_budget.h"
#include "peer_log_limiter.h"
#include "room_picture_changed_event.h"
#include "server_error_event.h"
#include "tcp_connection_fixture.h"
#include "tcp_connection_list.h"
#include "tcp_ping_response.h"
#include "test_timing.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

using client_server_protocol::CameraSnapshotBroadcast;
using client_server_protocol::NetworkMessage;
using client_server_protocol::RoomPictureChangedEvent;
using client_server_protocol::ServerErrorEvent;
using client_server_protocol::TcpPingResponse;
using tcp_connection_impl::handlePostedEventsOfSocketWorkerThreads;
using tcp_connection_impl::TcpSocketWorker;

namespace {

QByteArray frameOf(const NetworkMessage &message)
{
    return DataFrame(message.toByteArray(false)).toByteArray();
}

class TcpSocketWorkerBoundsTest : public TcpConnectionFixture
{
protected:
    // Every "ask" a client sends is answered with an event of this many characters, as a page would be.
    void answerAsks(int answerSize)
    {
        m_onMessage = [answerSize](const NetworkMessage &message, TcpConnection *connection) {
            if (message.type() == client_server_protocol::NetworkMessageType::ServerErrorEvent
                && static_cast<const ServerErrorEvent &>(message).explanation() == "ask")
                connection->sendToClient(ServerErrorEvent(QString(answerSize, QChar('a'))));
        };
    }

    qsizetype receivedWith(const QString &explanation) const
    {
        return std::count_if(m_received.cbegin(), m_received.cend(),
                             [&](const Received &received) { return received.explanation == explanation; });
    }

    static QByteArray asks(int count)
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes += frameOf(ServerErrorEvent("ask"));
        return bytes;
    }

    static bool waitFor(const std::function<bool()> &condition)
    {
        return QTest::qWaitFor(condition, waitCeilingMs(15000));
    }

    // A reader whose "ping N" is answered by a ping response, beside a client that reads nothing; both logged in.
    struct ReaderBesideSilent {
        FramedTestClient *reader;
        QPointer<TcpConnection> readerConnection;
        FramedTestClient *silent;
        QPointer<TcpConnection> silentConnection;
    };
    ReaderBesideSilent connectPingingReaderBesideSilent()
    {
        m_onMessage = [](const NetworkMessage &message, TcpConnection *connection) {
            const QString explanation = message.type() == client_server_protocol::NetworkMessageType::ServerErrorEvent
                ? static_cast<const ServerErrorEvent &>(message).explanation()
                : QString();
            if (explanation.startsWith(QStringLiteral("ping ")))
                connection->sendToClient(TcpPingResponse(explanation.mid(5).toUInt(), 10, 20));
        };
        ReaderBesideSilent clients;
        clients.reader = connectClient();
        clients.readerConnection = m_connections.last();
        clients.silent = connectClient(1024);
        clients.silentConnection = m_connections.last();
        for (const QPointer<TcpConnection> &connection : {clients.readerConnection, clients.silentConnection}) {
            connection->setUserSessionId(QByteArray(16, 's'));
            connection->setClientProtocolVersion(1);
        }
        return clients;
    }

    // Small bounds for the cases of output that waits behind an answer's place: a pause at 256 KiB, a cut at 1 MiB.
    static void setPlaceCaseLimits()
    {
        TcpSocketWorker::Limits limits;
        limits.inputPauseOutBytes = 256 * 1024;
        limits.inputResumeOutBytes = 64 * 1024;
        limits.outBufferLimit = 1024 * 1024;
        TcpSocketWorker::setLimits(limits);
    }
};

} // namespace

// A client that asks and does not read gets no more than a few answers built: its requests wait unread while its
// queued output is above the mark. The connection ends when its backlog stays above the mark, or when it takes
// none of its output for the ping time-out, however much it sends meanwhile. Without the pause every request
// would have been handled long before the end.
TEST_F(TcpSocketWorkerBoundsTest, AClientThatDoesNotReadIsNotReadEitherAndIsClosedWhenThatLasts)
{
    const struct {
        const char *name;
        qint64 inputResumeOutBytes;
        qint64 stalledOutputTimeoutMsec;
        qint64 pingTimeoutMsec;
        QtMsgType level;
        const char *line;
    } cases[] = {
        // Read again as soon as the backlog drops to the mark: a backlog that ends between the two marks, with
        // its input still paused and nothing more written, would go only at the ping time-out.
        {"backlog above the mark", 256 * 1024, 1000, TcpSocketWorker::Limits().pingTimeoutMsec, QtWarningMsg,
         "bytes of queued output for 1000 ms; closing"},
        {"nothing taken while it keeps sending", 64 * 1024, TcpSocketWorker::Limits().stalledOutputTimeoutMsec, 1000,
         QtDebugMsg, "Ping timeout; timeout:"},
    };
    answerAsks(400 * 1024);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TcpSocketWorker::Limits limits;
        limits.inputPauseOutBytes = 256 * 1024;
        limits.inputResumeOutBytes = c.inputResumeOutBytes;
        limits.stalledOutputTimeoutMsec = c.stalledOutputTimeoutMsec;
        limits.pingTimeoutMsec = c.pingTimeoutMsec;
        TcpSocketWorker::setLimits(limits);
        m_received.clear();

        FramedTestClient *client = connectClient(1024);
        m_connections.last()->setUserSessionId(QByteArray(16, 's'));
        QPointer<TcpConnection> connection = m_connections.last();
        auto log = std::make_unique<LogCapture>();
        // Far more than the system's buffers on both sides hold, then a ping every tick.
        client->sendRaw(asks(400));
        QTimer pinger;
        QObject::connect(&pinger, &QTimer::timeout, &pinger, [client] {
            if (client->isConnected())
                client->send(ServerErrorEvent("ping"));
        });
        pinger.start(50);
        ASSERT_TRUE(waitFor([&] { return connection.isNull(); }));

        // The answers that filled the system's buffers, those that went above the mark, and the few in flight.
        EXPECT_LT(receivedWith("ask"), 120);
        EXPECT_TRUE(log->contains(c.level, c.line)) << log->text().toStdString();
        EXPECT_TRUE(client->waitForDisconnected());
    }
}

// A client that reads late gets every answer: its input is read again once it has taken its output, and its
// backlog never comes near the limit at which a connection is given up.
TEST_F(TcpSocketWorkerBoundsTest, AClientThatReadsLateGetsEveryAnswerWithoutReachingTheOutputLimit)
{
    TcpSocketWorker::Limits limits;
    limits.inputPauseOutBytes = 256 * 1024;
    limits.inputResumeOutBytes = 64 * 1024;
    limits.outBufferLimit = 2 * 1024 * 1024;
    TcpSocketWorker::setLimits(limits);
    constexpr int kAsks = 150;
    answerAsks(200 * 1024);

    FramedTestClient *client = connectClient(1024);
    connectionAt(0)->setUserSessionId(QByteArray(16, 's'));
    QPointer<TcpConnection> connection = connectionAt(0);
    auto log = capture(QtCriticalMsg);
    client->sendRaw(asks(kAsks) + frameOf(ServerErrorEvent("end")));
    // The system keeps little of what it has not sent: a couple of answers fill it, and the input pauses.
    ASSERT_TRUE(waitForReceived(2));
    client->setReading(true);

    ASSERT_TRUE(client->waitForPayloads(kAsks));
    ASSERT_TRUE(waitForReceived(kAsks + 1));
    EXPECT_EQ(m_received.last().explanation, "end");
    EXPECT_TRUE(connection);
    EXPECT_TRUE(client->isConnected());
    EXPECT_FALSE(log->contains(QtCriticalMsg, "m_outBuffer is full")) << log->text().toStdString();
}

// What all connections hold is bounded too: past the bound the connection that holds the most output is read no
// more, though it is below its own marks, and closed when it does not take its output; a client that reads is served
// meanwhile.
TEST_F(TcpSocketWorkerBoundsTest, PastTheBoundOfAllOutputTheLargestHolderIsPausedThenClosed)
{
    TcpSocketWorker::Limits limits;
    limits.inputPauseOutBytes = 256 * 1024 * 1024;
    limits.outBufferLimit = 512 * 1024 * 1024;
    limits.inputResumeOutBytes = 64 * 1024;
    limits.stalledOutputTimeoutMsec = 1000;
    // The reader says nothing until the hoarder is gone, which a busy machine may stretch.
    limits.pingTimeoutMsec = waitCeilingMs(static_cast<int>(limits.pingTimeoutMsec));
    TcpSocketWorker::setLimits(limits);
    const qint64 limitBefore = OutputBudget::limit();
    const auto restore = qScopeGuard([limitBefore] { OutputBudget::setLimit(limitBefore); });
    OutputBudget::setLimit(OutputBudget::held() + 2 * 1024 * 1024);
    constexpr int kAsks = 100;
    answerAsks(400 * 1024);

    FramedTestClient *hoarder = connectClient(1024);
    m_connections.last()->setUserSessionId(QByteArray(16, 's'));
    QPointer<TcpConnection> hoarderConnection = m_connections.last();
    FramedTestClient *reader = connectClient();
    m_connections.last()->setUserSessionId(QByteArray(16, 's'));
    auto log = std::make_unique<LogCapture>();
    // 40 MB of answers if every ask were taken, far more than the system's buffers hold.
    hoarder->sendRaw(asks(kAsks));
    ASSERT_TRUE(waitFor([&] { return hoarderConnection.isNull(); })) << log->text().toStdString();
    EXPECT_LT(receivedWith("ask"), kAsks / 2);
    EXPECT_TRUE(log->contains(QtWarningMsg, "passes its bound")) << log->text().toStdString();
    EXPECT_TRUE(log->contains(QtWarningMsg, "bytes of queued output for 1000 ms; closing")) << log->text().toStdString();

    reader->sendRaw(asks(3));
    ASSERT_TRUE(reader->waitForPayloads(3));
    EXPECT_TRUE(reader->isConnected());
}

// Past the bound of all output a client that takes its output at a slow line's pace is paused, not closed: it asks
// for nothing more while it takes what it asked for. Judged by what it had left at the stall time-out, every reader of
// a large answer at 3 KiB/s was closed once the bound acted.
TEST_F(TcpSocketWorkerBoundsTest, PastTheBoundOfAllOutputAHolderThatTakesItsOutputIsPausedNotClosed)
{
    TcpSocketWorker::Limits limits;
    limits.inputPauseOutBytes = 256 * 1024 * 1024;
    limits.outBufferLimit = 512 * 1024 * 1024;
    limits.inputResumeOutBytes = 16 * 1024;
    // Long enough that what the client's TLS and system buffers hold of what it took (16 KiB and more, which the
    // server sees taken only as they drain) is well below what the pace takes meanwhile.
    limits.stalledOutputTimeoutMsec = 15000;
    limits.pingTimeoutMsec = waitCeilingMs(static_cast<int>(limits.pingTimeoutMsec));
    TcpSocketWorker::setLimits(limits);
    const qint64 limitBefore = OutputBudget::limit();
    const auto restore = qScopeGuard([limitBefore] { OutputBudget::setLimit(limitBefore); });
    const qint64 heldBefore = OutputBudget::held();
    OutputBudget::setLimit(heldBefore + 256 * 1024);
    constexpr int kAsks = 16;
    answerAsks(64 * 1024);

    FramedTestClient *reader = connectClient();
    m_connections.last()->setUserSessionId(QByteArray(16, 's'));
    QPointer<TcpConnection> readerConnection = m_connections.last();
    reader->setPace(3 * 1024);
    auto log = std::make_unique<LogCapture>();
    reader->sendRaw(asks(kAsks));
    ASSERT_TRUE(waitFor([&] { return log->contains(QtWarningMsg, "passes its bound"); }))
        << OutputBudget::held() - heldBefore << " held; " << log->text().toStdString();
    // Two answers at its pace take nearly three of the stall time-outs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader->payloads().size() >= 2 || readerConnection.isNull(); },
                                waitCeilingMs(120000)))
        << log->text().toStdString();
    EXPECT_TRUE(readerConnection);
    EXPECT_TRUE(reader->isConnected());
    EXPECT_FALSE(log->contains(QtWarningMsg, "closing")) << log->text().toStdString();
}

// Clients that do not read are cut one after another as broadcasts of large frames pass their output limit, while
// the frames are still being fanned out to them and to their neighbours on the same worker threads, and their
// connections go while later broadcasts already name their workers. Nothing of the cut connections is touched
// after it has gone, the shared frames count in the output budget no more once all are gone, and a client that
// reads gets every broadcast meanwhile.
TEST_F(TcpSocketWorkerBoundsTest, ClientsCutPastTheOutputLimitDuringABroadcastLeaveTheOthersServed)
{
    TcpSocketWorker::Limits limits;
    limits.outBufferLimit = 3 * 1024 * 1024;
    limits.inputPauseOutBytes = 1024 * 1024;
    limits.inputResumeOutBytes = 256 * 1024;
    // Each hoarder goes at the output limit, not at the ping time-out of a round that a busy machine stretched.
    limits.pingTimeoutMsec = waitCeilingMs(static_cast<int>(limits.pingTimeoutMsec));
    TcpSocketWorker::setLimits(limits);
    const qint64 heldBefore = OutputBudget::held();
    constexpr int kHoarders = 24;
    // Each round is one large broadcast and one small one behind it, both to every connection still there.
    constexpr int kMaxRounds = 60;

    QList<QPointer<TcpConnection>> hoarders;
    for (int i = 0; i < kHoarders; ++i) {
        connectClient(1024);
        m_connections.last()->setUserSessionId(QByteArray(16, 's'));
        m_connections.last()->setClientProtocolVersion(1);
        hoarders.append(m_connections.last());
    }
    FramedTestClient *reader = connectClient();
    QPointer<TcpConnection> readerConnection = m_connections.last();
    readerConnection->setUserSessionId(QByteArray(16, 'r'));
    readerConnection->setClientProtocolVersion(1);

    auto log = capture(QtCriticalMsg);
    const QString large(512 * 1024, QChar('x'));
    const auto anyHoarderLeft = [&] {
        return std::any_of(hoarders.cbegin(), hoarders.cend(), [](const auto &hoarder) { return !hoarder.isNull(); });
    };
    int rounds = 0;
    for (; rounds < kMaxRounds && anyHoarderLeft(); ++rounds) {
        TcpConnectionList recipients{readerConnection.data()};
        for (const QPointer<TcpConnection> &hoarder : std::as_const(hoarders)) {
            if (hoarder)
                recipients.append(hoarder.data());
        }
        recipients.sendToClients(ServerErrorEvent(large));
        recipients.sendToClients(ServerErrorEvent(QStringLiteral("behind")));
        // The reader keeps up; the cut connections go on the main thread between the rounds.
        ASSERT_TRUE(reader->waitForPayloads(2)) << log->text().toStdString();
        ASSERT_EQ(reader->explanationAt(1), QStringLiteral("behind"));
        reader->clearPayloads();
    }
    ASSERT_FALSE(anyHoarderLeft()) << rounds << " rounds";
    EXPECT_EQ(log->count(QtCriticalMsg, "m_outBuffer is full"), kHoarders) << log->text().toStdString();
    EXPECT_TRUE(readerConnection);
    EXPECT_TRUE(reader->isConnected());
    reader->abort();
    ASSERT_TRUE(waitForConnectionCount(0));
    EXPECT_TRUE(QTest::qWaitFor([] { return TcpSocketWorker::liveCount() == 0; }, waitMsec()));
    EXPECT_EQ(OutputBudget::held(), heldBefore);
}

// Before login a frame may carry 64 KiB; a larger one is skipped like a frame of impossible length, and the
// stream goes on behind it. Once the connection has logged in, frames up to the frame limit are taken.
TEST_F(TcpSocketWorkerBoundsTest, FramesBeforeLoginCarryAtMost64KiB)
{
    // A String element costs 5 bytes of head and the type 2.
    const QString fits(65536 - 7, QChar('f'));
    const QString tooLarge(65536 - 6, QChar('t'));
    FramedTestClient *client = connectClient();
    TcpConnection *connection = connectionAt(0);

    auto log = capture(QtCriticalMsg);
    client->sendRaw(frameOf(ServerErrorEvent(fits)) + frameOf(ServerErrorEvent(tooLarge))
                    + frameOf(ServerErrorEvent("after")));
    ASSERT_TRUE(waitForReceived(2));
    EXPECT_EQ(m_received[0].explanation, fits);
    EXPECT_EQ(m_received[1].explanation, "after");
    EXPECT_TRUE(log->contains(QtCriticalMsg, "Invalid dataLength:  65537")) << log->text().toStdString();

    // Logged in, the largest frame is taken, read in many turns of the socket's bounded read buffer.
    connection->setUserSessionId(QByteArray(16, 's'));
    const QString largest(DataFrame::MaxDataLength - 7, QChar('l'));
    client->send(ServerErrorEvent(tooLarge));
    client->send(ServerErrorEvent(largest));
    ASSERT_TRUE(waitForReceived(4));
    EXPECT_EQ(m_received[2].explanation, tooLarge);
    EXPECT_EQ(m_received[3].explanation, largest);
    EXPECT_TRUE(client->isConnected());
}

// A client that sends a large frame right behind its login, without waiting for the answer, loses nothing: before
// login each message is handled before the next frame is read, so that frame is read as one of a logged-in
// connection.
TEST_F(TcpSocketWorkerBoundsTest, AFrameRightBehindTheLoginIsReadWithTheLimitsOfALoggedInConnection)
{
    m_onMessage = [](const NetworkMessage &message, TcpConnection *connection) {
        if (message.type() == client_server_protocol::NetworkMessageType::ServerErrorEvent
            && static_cast<const ServerErrorEvent &>(message).explanation() == "login")
            connection->setUserSessionId(QByteArray(16, 's'));
    };
    FramedTestClient *client = connectClient();
    const QString large(200000, QChar('x'));
    auto log = capture(QtCriticalMsg);
    client->sendRaw(frameOf(ServerErrorEvent("hello")) + frameOf(ServerErrorEvent("login"))
                    + frameOf(ServerErrorEvent(large)) + frameOf(ServerErrorEvent("after")));
    ASSERT_TRUE(waitForReceived(4)) << log->text().toStdString();
    EXPECT_EQ(m_received[2].explanation, large);
    EXPECT_EQ(m_received[3].explanation, "after");
    // Nothing of the stream is skipped: it holds whole frames only, the signature the connection was made with
    // beginning the first.
    EXPECT_FALSE(log->contains(QtCriticalMsg, "Invalid dataLength")) << log->text().toStdString();
    EXPECT_FALSE(log->contains(QtCriticalMsg, "found at index")) << log->text().toStdString();
}

// A connection that has not logged in is closed after its time, however busy it keeps; one that has logged in stays.
TEST_F(TcpSocketWorkerBoundsTest, AConnectionThatDoesNotLogInIsClosedWhateverItSends)
{
    // The time is stretched like the waits: the connection that stays must be told of its login within it, one step
    // after it is made, however slow the machine.
    const qint64 loginTimeoutMsec = waitCeilingMs(600);
    TcpSocketWorker::Limits limits;
    limits.loginTimeoutMsec = loginTimeoutMsec;
    TcpSocketWorker::setLimits(limits);
    // From the first connection on: on a slow machine its time may be up before the last one is made.
    auto log = capture(QtWarningMsg);
    FramedTestClient *idle = connectClient();
    FramedTestClient *busy = connectClient();
    FramedTestClient *loggedIn = connectClient();
    QPointer<TcpConnection> idleConnection = connectionAt(0);
    QPointer<TcpConnection> busyConnection = connectionAt(1);
    connectionAt(2)->setUserSessionId(QByteArray(16, 's'));

    QTimer pinger;
    QObject::connect(&pinger, &QTimer::timeout, &pinger, [&] {
        for (FramedTestClient *client : {busy, loggedIn}) {
            if (client->isConnected())
                client->send(ServerErrorEvent("ping"));
        }
    });
    pinger.start(50);
    ASSERT_TRUE(waitFor([&] { return idleConnection.isNull() && busyConnection.isNull(); }));
    EXPECT_TRUE(idle->waitForDisconnected());
    EXPECT_TRUE(busy->waitForDisconnected());
    EXPECT_EQ(log->count(QtWarningMsg,
                         QStringLiteral("has not logged in within %1 ms; closing").arg(loginTimeoutMsec)),
              2)
        << log->text().toStdString();
    // The logged-in client was connected for as long and is still served.
    const qsizetype before = receivedWith("ping");
    EXPECT_TRUE(waitFor([&] { return receivedWith("ping") > before + 2; }));
    EXPECT_TRUE(loggedIn->isConnected());
    EXPECT_EQ(m_pool->connectionCount(), 1);
}

// A frame must complete soon after its first byte: bytes trickling in keep the ping timer going but not the frame.
// Whole frames sent as slowly are fine.
TEST_F(TcpSocketWorkerBoundsTest, AFrameThatDoesNotCompleteInTimeEndsTheConnection)
{
    // The first bytes of a connection (the signature its client makes it with) begin a frame, whose time starts
    // then. The steady client completes that frame as soon as it is connected, and the trickling one is made last,
    // its frame begun by its connection: no frame's time runs while another connection is being made, which on a
    // slow machine can take longer than the time itself. The time is stretched like the waits, for the step
    // between the steady client's connection and its first whole frame.
    const qint64 frameTimeoutMsec = waitCeilingMs(800);
    TcpSocketWorker::Limits limits;
    limits.frameCompletionTimeoutMsec = frameTimeoutMsec;
    TcpSocketWorker::setLimits(limits);
    const QByteArray whole = frameOf(ServerErrorEvent("whole"));
    const QByteArrayView signature(DataFrame::Signature, DataFrame::SignatureSize);
    ASSERT_TRUE(whole.startsWith(signature));
    FramedTestClient *steady = connectClient();
    steady->sendRaw(whole.sliced(signature.size()));
    QPointer<TcpConnection> steadyConnection = connectionAt(0);
    ASSERT_TRUE(waitFor([&] { return receivedWith("whole") == 1; }));

    auto log = capture(QtWarningMsg);
    FramedTestClient *trickling = connectClient();
    QPointer<TcpConnection> tricklingConnection = connectionAt(1);
    // At a byte per tick the frame would take minutes; its signature came with the connection.
    const QByteArray slow = frameOf(ServerErrorEvent(QString(2000, QChar('s'))));
    qsizetype sent = signature.size();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        if (trickling->isConnected() && sent < slow.size())
            trickling->sendRaw(slow.mid(sent++, 1));
        if (steady->isConnected())
            steady->sendRaw(whole);
    });
    ticker.start(50);
    ASSERT_TRUE(waitFor([&] { return tricklingConnection.isNull(); }));
    EXPECT_LT(sent, slow.size());
    EXPECT_TRUE(log->contains(QtWarningMsg, QStringLiteral("A frame has not completed within %1 ms of its first byte")
                                                .arg(frameTimeoutMsec)))
        << log->text().toStdString();
    EXPECT_GT(receivedWith("whole"), 1);
    EXPECT_TRUE(steadyConnection);
    EXPECT_TRUE(steady->isConnected());
}

// A peer that sends nothing but garbage gets a few lines a minute in the log, not one or more per frame.
TEST_F(TcpSocketWorkerBoundsTest, GarbageFramesLogAFewLinesAMinute)
{
    FramedTestClient *client = connectClient();
    QByteArray garbage;
    for (int i = 0; i < 100; ++i)
        garbage += QByteArray("VIZIREV:") + QByteArray::fromHex("ffffffff 00000000"); // an impossible length
    auto log = capture(QtCriticalMsg);
    client->sendRaw(garbage + frameOf(ServerErrorEvent("after")));
    ASSERT_TRUE(waitForReceived(1));
    EXPECT_EQ(m_received[0].explanation, "after");
    // Ten lines of the framing.
    EXPECT_EQ(log->count(QtCriticalMsg), PeerLogLimiter::DefaultMaxLinesPerWindow) << log->text().toStdString();
    EXPECT_TRUE(client->isConnected());
}

// Frames that do not decode are not a client's speech: the third within a minute closes the connection, with one
// line, and nothing behind it is taken. Two are let pass, and the messages between them are served.
TEST_F(TcpSocketWorkerBoundsTest, TheThirdRefusedFrameWithinAMinuteClosesTheConnection)
{
    FramedTestClient *client = connectClient();
    QPointer<TcpConnection> connection = connectionAt(0);
    const QByteArray refused = DataFrame(QByteArray::fromHex("0500 0601000000")).toByteArray(); // no type 5 exists
    auto log = capture(QtWarningMsg);
    client->sendRaw(refused + frameOf(ServerErrorEvent("first")) + refused + frameOf(ServerErrorEvent("second")));
    ASSERT_TRUE(waitForReceived(2));
    EXPECT_TRUE(client->isConnected());
    client->sendRaw(refused + frameOf(ServerErrorEvent("third")));
    ASSERT_TRUE(waitFor([&] { return connection.isNull(); }));
    EXPECT_EQ(receivedWith("third"), 0);
    EXPECT_EQ(log->count(QtWarningMsg, "3 frames refused as malformed within 60000 ms; closing"), 1)
        << log->text().toStdString();
}

// Output sent while an answer's place waits is held behind it and counted as it comes: of a key's messages only the
// newest waits there, as in the output itself, and the others are let go at once. When the place is filled, the
// answer and what waited go out together; a client that reads is judged on what it could take, so it is not cut off
// though the events that came during the wait together pass the output limit.
TEST_F(TcpSocketWorkerBoundsTest, WhatWaitsBehindAnAnswersPlaceIsCountedAndDoesNotCutOffAClientThatReads)
{
    setPlaceCaseLimits();
    constexpr int kEvents = 3;
    constexpr int kSnapshots = 20;
    const QString filler(400 * 1024, QChar('e'));
    const qint64 snapshotSize = frameOf(ServerErrorEvent(filler)).size();

    FramedTestClient *client = connectClient();
    TcpConnection *connection = connectionAt(0);
    connection->setUserSessionId(QByteArray(16, 's'));
    connection->setClientProtocolVersion(1);
    TcpConnectionList connections;
    connections.append(connection);
    auto log = capture(QtCriticalMsg);
    const qint64 heldBefore = OutputBudget::held();
    std::unique_ptr<AnswerPlace> place = connection->takeAnswerPlace();
    for (int i = 0; i < kEvents; ++i)
        connection->sendToClient(ServerErrorEvent(QString::number(i) + filler));
    for (int i = 0; i < kSnapshots; ++i)
        connections.sendLatestToClients(ServerErrorEvent(QStringLiteral("s%1").arg(i) + filler), {51, 7});
    handlePostedEventsOfSocketWorkerThreads();
    // The process's bound sees what waits as it comes; the replaced snapshots are let go meanwhile, and the newest
    // alone is held beside the events.
    EXPECT_TRUE(waitFor([&] { return OutputBudget::held() - heldBefore >= (kEvents + 1) * snapshotSize; }))
        << OutputBudget::held() - heldBefore;
    EXPECT_LT(OutputBudget::held() - heldBefore, (kEvents + 3) * snapshotSize);

    place->fill(QSharedPointer<const NetworkMessage>(new ServerErrorEvent(QStringLiteral("page") + filler)));
    ASSERT_TRUE(client->waitForPayloads(kEvents + 2)) << log->text().toStdString();
    EXPECT_EQ(client->explanationAt(0).left(4), "page");
    for (int i = 0; i < kEvents; ++i)
        EXPECT_EQ(client->explanationAt(i + 1).left(1), QString::number(i));
    EXPECT_EQ(client->explanationAt(kEvents + 1).left(3), QStringLiteral("s%1").arg(kSnapshots - 1));
    EXPECT_TRUE(client->isConnected());
    EXPECT_FALSE(log->contains(QtCriticalMsg, "m_outBuffer is full")) << log->text().toStdString();
}

// Only a client that had taken what it could is excused what waited behind an answer's place: one that reads nothing
// is judged on all it has not taken once it is behind, and asking again and again (each wait's output released at
// once) does not carry it past the output limit.
TEST_F(TcpSocketWorkerBoundsTest, AClientThatDoesNotReadIsCutOffAtTheLimitThoughItsOutputWaitedBehindPlaces)
{
    setPlaceCaseLimits();
    constexpr int kEvents = 3;
    constexpr int kRounds = 8;
    const QString filler(400 * 1024, QChar('e'));

    connectClient(1024);
    QPointer<TcpConnection> connection = connectionAt(0);
    connection->setUserSessionId(QByteArray(16, 's'));
    connection->setClientProtocolVersion(1);
    auto log = capture(QtCriticalMsg);
    const auto isCutOff = [&] { return log->contains(QtCriticalMsg, "m_outBuffer is full"); };
    for (int round = 0; round < kRounds && !isCutOff() && connection; ++round) {
        std::unique_ptr<AnswerPlace> place = connection->takeAnswerPlace();
        for (int i = 0; i < kEvents; ++i)
            connection->sendToClient(ServerErrorEvent(filler));
        handlePostedEventsOfSocketWorkerThreads();
        place->fill(QSharedPointer<const NetworkMessage>(new ServerErrorEvent(filler)));
        // The page is encoded, announced and released with what waited behind it before the next ask.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        handlePostedEventsOfSocketWorkerThreads();
    }
    EXPECT_TRUE(waitFor(isCutOff));
}

// A client is judged by what it takes, not by what waits for it. One that reads at a steady pace, slower than the
// cameras of a call send, always has a snapshot of each camera waiting; those are replaced, never added up, so they
// keep neither its requests unread nor the connection from going on: each of its pings is answered behind at most
// the snapshot going out, and it stays however long that lasts. A client that takes nothing of the same output is
// still cut off.
TEST_F(TcpSocketWorkerBoundsTest, AClientThatTakesItsOutputAtASteadyPaceIsServedAndKeptBehindSnapshots)
{
    TcpSocketWorker::Limits limits;
    limits.inputPauseOutBytes = 256 * 1024;
    limits.inputResumeOutBytes = 64 * 1024;
    // The reader's time to take a kilobyte: a busy machine may hold its reading thread a while. It says nothing
    // between an answer and its next ping, which waits behind a snapshot: that silence stretches as much.
    limits.stalledOutputTimeoutMsec = waitCeilingMs(1000);
    limits.pingTimeoutMsec = waitCeilingMs(static_cast<int>(limits.pingTimeoutMsec));
    TcpSocketWorker::setLimits(limits);
    constexpr int kCameras = 3;
    constexpr qint64 kPace = 256 * 1000;
    constexpr int kPings = 10;
    // A camera's still picture, relayed as it came: its frame is a copy of its bytes.
    const QByteArray picture(128 * 1024, 'c');

    const ReaderBesideSilent clients = connectPingingReaderBesideSilent();
    FramedTestClient *reader = clients.reader;
    const QPointer<TcpConnection> readerConnection = clients.readerConnection;
    FramedTestClient *silent = clients.silent;
    const QPointer<TcpConnection> silentConnection = clients.silentConnection;
    TcpConnectionList call;
    for (const QPointer<TcpConnection> &connection : {readerConnection, silentConnection})
        call.append(connection.data());
    reader->setPace(kPace);
    auto log = std::make_unique<LogCapture>();

    // Each camera sends a snapshot every 100 ms, stretched like the waits: far more than the reader takes, and not
    // more than a sanitizer build's socket thread encodes on a busy machine (each snapshot is encoded as it comes,
    // whether it goes out or gives its place to the next).
    int round = 0;
    QTimer cameras;
    QObject::connect(&cameras, &QTimer::timeout, &cameras, [&] {
        TcpConnectionList present;
        for (TcpConnection *connection : std::as_const(call)) {
            if (connection == readerConnection.data() || connection == silentConnection.data())
                present.append(connection);
        }
        call = present;
        for (int camera = 0; camera < kCameras; ++camera)
            call.sendLatestToClients(CameraSnapshotBroadcast(round, picture), {51, camera});
        ++round;
    });
    cameras.start(100 * testTimeFactor());

    // Each payload is decoded once, as it comes, and let go once counted: the reader's own thread keeps its pace
    // however many snapshots it took, or the case would measure its own decoding rather than the server's sending.
    qint64 readBytes = 0;
    QSet<quint32> answeredIds;
    // The round of snapshots the cameras were at when the main thread took the ping in flight, -1 before; and the
    // snapshots of that round or later that came ahead of its answer.
    int takenRound = -1;
    int laterSnapshotsAhead = 0;
    const TcpConnection::MessageReceiver answerPing = m_onMessage;
    m_onMessage = [&, answerPing](const NetworkMessage &message, TcpConnection *connection) {
        if (connection == readerConnection.data())
            takenRound = round;
        answerPing(message, connection);
    };
    const auto restoreReceiver = qScopeGuard([&] { m_onMessage = answerPing; });
    const auto answered = [&](quint32 id) {
        for (const QByteArray &payload : reader->payloads()) {
            readBytes += payload.size();
            std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
            if (const auto *answer = dynamic_cast<const TcpPingResponse *>(message.get()))
                answeredIds.insert(answer->requestId());
            else if (const auto *snapshot = dynamic_cast<const CameraSnapshotBroadcast *>(message.get());
                     snapshot != nullptr && takenRound >= 0 && snapshot->userId() >= takenRound
                     && !answeredIds.contains(id))
                ++laterSnapshotsAhead;
        }
        reader->clearPayloads();
        return answeredIds.contains(id);
    };
    // Back to back, for several times the stalled-output time-out and until the silent client is gone: a client
    // that pings is not silent.
    qint64 slowestMsec = 0;
    QElapsedTimer sinceStart;
    sinceStart.start();
    for (quint32 id = 1; id <= kPings || silentConnection; ++id) {
        SCOPED_TRACE(id);
        ASSERT_LT(id, 50 * kPings) << log->text().toStdString();
        QElapsedTimer sinceSent;
        sinceSent.start();
        takenRound = -1;
        reader->send(ServerErrorEvent(QStringLiteral("ping %1").arg(id)));
        ASSERT_TRUE(waitFor([&] { return answered(id); })) << log->text().toStdString();
        slowestMsec = std::max(slowestMsec, sinceSent.elapsed());
        ASSERT_TRUE(readerConnection) << log->text().toStdString();
    }
    cameras.stop();
    EXPECT_TRUE(reader->isConnected());
    // Whatever the machine's speed: each answer went ahead of every snapshot that waited, the other cameras' too, so
    // none that the cameras sent after its ping was taken came before it.
    EXPECT_EQ(laterSnapshotsAhead, 0);
    // The pace the reader kept on this machine: an answer waits behind at most the snapshot going out, and the one
    // the system's buffers held when it was sent.
    answered(0); // counts what came last
    const qint64 snapshotMsec =
        frameOf(CameraSnapshotBroadcast(round, picture)).size() * sinceStart.elapsed() / std::max<qint64>(readBytes, 1);
    EXPECT_LE(slowestMsec, waitCeilingMs(2 * snapshotMsec + 100)) << "one snapshot takes " << snapshotMsec << " ms";
    // The silent client's line alone.
    EXPECT_EQ(log->count(QtWarningMsg, QStringLiteral("bytes of queued output for %1 ms; closing")
                                           .arg(limits.stalledOutputTimeoutMsec)),
              1)
        << log->text().toStdString();
    silent->setReading(true);
    EXPECT_TRUE(silent->waitForDisconnected());
    reader->setReading(false);
}

// A client that reads nothing while a camera's snapshots or a room's pictures keep coming for it, each well under
// the pause mark, and that keeps pinging, is still closed by the stalled-output time-out: new output of a key queued
// for it is not a new start of its time, however little of it waits.
TEST_F(TcpSocketWorkerBoundsTest, AClientThatReadsNothingOfItsSnapshotsButPingsIsStillCutOff)
{
    TcpSocketWorker::Limits limits;
    limits.inputPauseOutBytes = 4 * 1024 * 1024;
    limits.inputResumeOutBytes = 1024 * 1024;
    limits.stalledOutputTimeoutMsec = 1000;
    TcpSocketWorker::setLimits(limits);
    const QByteArray picture(64 * 1024, 'c');

    // Snapshots go straight to the queue; pictures are encoded on the pool and wait for that aside first.
    FramedTestClient *snapshotsClient = connectClient(1024);
    QPointer<TcpConnection> snapshotsConnection = m_connections.last();
    FramedTestClient *picturesClient = connectClient(1024);
    QPointer<TcpConnection> picturesConnection = m_connections.last();
    for (const QPointer<TcpConnection> &connection : {snapshotsConnection, picturesConnection}) {
        connection->setUserSessionId(QByteArray(16, 's'));
        connection->setClientProtocolVersion(1);
    }
    auto log = std::make_unique<LogCapture>();

    int round = 0;
    QTimer cameras;
    QObject::connect(&cameras, &QTimer::timeout, &cameras, [&] {
        ++round;
        if (snapshotsConnection) {
            TcpConnectionList call;
            call.append(snapshotsConnection.data());
            call.sendLatestToClients(ServerErrorEvent(QString::number(round) + QString::fromLatin1(picture)), {51, 0});
            snapshotsClient->send(ServerErrorEvent(QStringLiteral("ping")));
        }
        if (picturesConnection) {
            TcpConnectionList room;
            room.append(picturesConnection.data());
            room.sendLatestToClients(
                RoomPictureChangedEvent(RoomPicture(7, picture + QByteArray::number(round), RoomPictureProperties(), 1, 2)),
                {52, 7});
            picturesClient->send(ServerErrorEvent(QStringLiteral("ping")));
        }
    });
    cameras.start(50);
    EXPECT_TRUE(waitFor([&] { return !snapshotsConnection && !picturesConnection; }))
        << "snapshots: " << bool(snapshotsConnection) << ", pictures: " << bool(picturesConnection);
    cameras.stop();
    EXPECT_EQ(log->count(QtWarningMsg, "bytes of queued output for 1000 ms; closing"), 2) << log->text().toStdString();
}

// A small answer goes ahead of the pictures that wait and have not begun, never ahead of the one going out, of a
// small event or of what came before that: the pictures come whole and in their order, the event keeps its place
// before the answer.
TEST_F(TcpSocketWorkerBoundsTest, ASmallAnswerGoesAheadOfTheWaitingPicturesAndOfNothingElse)
{
    FramedTestClient *client = connectClient(1024);
    TcpConnectionList room;
    room.append(m_connections.last().data());
    room.first()->setClientProtocolVersion(1);
    const QByteArray picture(1024 * 1024, 'p');
    const auto sendPicture = [&](qint64 roomId) {
        room.sendToClients(RoomPictureChangedEvent(RoomPicture(roomId, picture, RoomPictureProperties(), 1, 2)));
    };
    sendPicture(0);
    sendPicture(1);
    room.sendToClients(ServerErrorEvent(QStringLiteral("event")));
    sendPicture(2);
    room.first()->sendToClient(TcpPingResponse(1, 10, 20));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    handlePostedEventsOfSocketWorkerThreads();

    client->setReading(true);
    ASSERT_TRUE(client->waitForPayloads(5));
    QStringList order;
    for (const QByteArray &payload : client->payloads()) {
        std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
        if (const auto *answer = dynamic_cast<const TcpPingResponse *>(message.get()))
            order.append(QStringLiteral("answer %1").arg(answer->requestId()));
        else if (const auto *event = dynamic_cast<const ServerErrorEvent *>(message.get()))
            order.append(event->explanation());
        else if (const auto *changed = dynamic_cast<const RoomPictureChangedEvent *>(message.get()))
            order.append(QStringLiteral("picture %1 of %2 bytes")
                             .arg(changed->roomPicture().roomId())
                             .arg(changed->roomPicture().imageData().size()));
    }
    const QString whole = QStringLiteral(" of %1 bytes").arg(picture.size());
    EXPECT_EQ(order, QStringList({"picture 0" + whole, "picture 1" + whole, "event", "answer 1", "picture 2" + whole}));

    // Pictures alone, the first of them partly in the socket when the answer comes: that one goes on whole before
    // the answer, the ones that wait come whole behind it.
    FramedTestClient *behind = connectClient(1024);
    TcpConnectionList alone;
    alone.append(m_connections.last().data());
    alone.first()->setClientProtocolVersion(1);
    constexpr int kPictures = 6;
    for (int roomId = 0; roomId < kPictures; ++roomId)
        alone.sendToClients(RoomPictureChangedEvent(RoomPicture(roomId, picture, RoomPictureProperties(), 1, 2)));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    handlePostedEventsOfSocketWorkerThreads();
    alone.first()->sendToClient(TcpPingResponse(2, 10, 20));
    QCoreApplication::sendPostedEvents();
    handlePostedEventsOfSocketWorkerThreads();

    behind->setReading(true);
    ASSERT_TRUE(behind->waitForPayloads(kPictures + 1));
    QStringList pictures;
    qsizetype answerAt = -1;
    for (const QByteArray &payload : behind->payloads()) {
        std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
        ASSERT_NE(message, nullptr) << payload.size();
        if (dynamic_cast<const TcpPingResponse *>(message.get()) != nullptr)
            answerAt = pictures.size();
        else if (const auto *changed = dynamic_cast<const RoomPictureChangedEvent *>(message.get()))
            pictures.append(QStringLiteral("picture %1 of %2 bytes")
                                .arg(changed->roomPicture().roomId())
                                .arg(changed->roomPicture().imageData().size()));
    }
    QStringList inOrder;
    for (int roomId = 0; roomId < kPictures; ++roomId)
        inOrder.append(QStringLiteral("picture %1").arg(roomId) + whole);
    EXPECT_EQ(pictures, inOrder);
    EXPECT_GE(answerAt, 1) << "the begun picture goes on whole";
    EXPECT_LT(answerAt, kPictures) << "the waiting pictures come behind the answer";
}

// Room mates' new pictures go to a slow reader whole, one after another, and none replaces another: megabytes it
// did not ask for. They keep neither its requests unread nor its answers behind the pictures that wait: a reader at
// a steady pace has each ping answered behind at most the picture going out and what the system's buffers held,
// and stays, also while it says nothing for longer than the ping time-out. A client that takes nothing of the same
// pictures is still cut off.
TEST_F(TcpSocketWorkerBoundsTest, PicturesThatKeepComingForASteadyReaderLeaveItsPingsReadAndAnsweredAheadOfThem)
{
    TcpSocketWorker::Limits limits;
    limits.inputPauseOutBytes = 256 * 1024;
    limits.inputResumeOutBytes = 64 * 1024;
    limits.stalledOutputTimeoutMsec = waitCeilingMs(1000);
    limits.pingTimeoutMsec = waitCeilingMs(1000);
    TcpSocketWorker::setLimits(limits);
    constexpr int kPings = 5;
    // Pictures on their way to the reader at any time, as two room mates keep changing theirs: far above the pause
    // mark however much of them the reader has taken.
    constexpr int kPicturesAhead = 6;
    const QByteArray picture(128 * 1024, 'p');
    const auto isPicture = [](const QByteArray &payload) { return payload.size() > 64 * 1024; };
    // Ahead of an answer: the picture going out, and what the socket and the system had taken of the next ones.
    const qint64 aheadBound = frameOf(RoomPictureChangedEvent(RoomPicture(7, picture, RoomPictureProperties(), 1, 2)))
                                  .size()
        + 2 * SocketOutputQueue::SliceSize + TcpSocketWorker::SystemUnsentBytes + 16 * 1024;

    const ReaderBesideSilent clients = connectPingingReaderBesideSilent();
    FramedTestClient *reader = clients.reader;
    const QPointer<TcpConnection> readerConnection = clients.readerConnection;
    FramedTestClient *silent = clients.silent;
    const QPointer<TcpConnection> silentConnection = clients.silentConnection;
    reader->setPace(512 * 1000);
    auto log = std::make_unique<LogCapture>();

    int sent = 0;
    QTimer roomMates;
    QObject::connect(&roomMates, &QTimer::timeout, &roomMates, [&] {
        const auto received = std::count_if(reader->payloads().cbegin(), reader->payloads().cend(), isPicture);
        TcpConnectionList room;
        for (const QPointer<TcpConnection> &connection : {readerConnection, silentConnection}) {
            if (connection)
                room.append(connection.data());
        }
        for (; sent - received < kPicturesAhead; ++sent)
            room.sendToClients(RoomPictureChangedEvent(
                RoomPicture(7 + sent % 2, picture + QByteArray::number(sent), RoomPictureProperties(), 1, 2)));
    });
    roomMates.start(20);

    // The bytes of the first payloads up to count, or up to the answer to ping id (-1 while it has none).
    const auto bytesBefore = [&](qsizetype count) {
        qint64 bytes = 0;
        for (qsizetype i = 0; i < count; ++i)
            bytes += reader->payloads().at(i).size();
        return bytes;
    };
    const auto bytesBeforeAnswer = [&](quint32 id) -> qint64 {
        for (qsizetype i = 0; i < reader->payloads().size(); ++i) {
            if (isPicture(reader->payloads().at(i)))
                continue;
            std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(reader->payloads().at(i)));
            if (const auto *answer = dynamic_cast<const TcpPingResponse *>(message.get());
                answer != nullptr && answer->requestId() == id)
                return bytesBefore(i);
        }
        return -1;
    };
    ASSERT_TRUE(waitFor([&] { return sent >= kPicturesAhead; }));
    // Back to back, for several times the stalled-output time-out and until the silent client is gone.
    for (quint32 id = 1; id <= kPings || silentConnection; ++id) {
        SCOPED_TRACE(id);
        ASSERT_LT(id, 50 * kPings) << log->text().toStdString();
        const qint64 bytesAtPing = bytesBefore(reader->payloads().size());
        reader->send(ServerErrorEvent(QStringLiteral("ping %1").arg(id)));
        ASSERT_TRUE(waitFor([&] { return bytesBeforeAnswer(id) >= 0; }))
            << "pictures sent " << sent << ", bytes taken " << bytesAtPing << "; " << log->text().toStdString();
        EXPECT_LE(bytesBeforeAnswer(id) - bytesAtPing, aheadBound);
        ASSERT_TRUE(readerConnection) << log->text().toStdString();
    }
    // Taking its pictures without a word, for twice the ping time-out.
    QElapsedTimer quiet;
    quiet.start();
    static_cast<void>(waitFor([&] { return !readerConnection || quiet.elapsed() > 2 * limits.pingTimeoutMsec; }));
    roomMates.stop();
    EXPECT_TRUE(readerConnection) << log->text().toStdString();
    EXPECT_TRUE(reader->isConnected());
    EXPECT_GT(sent, kPicturesAhead);
    // The silent client's line alone: whichever of its time-outs came first.
    EXPECT_EQ(log->count(QtWarningMsg, QStringLiteral("bytes of queued output for %1 ms; closing")
                                           .arg(limits.stalledOutputTimeoutMsec))
                  + log->count(QtDebugMsg, "Ping timeout; timeout:"),
              1)
        << log->text().toStdString();
    silent->setReading(true);
    EXPECT_TRUE(silent->waitForDisconnected());
    reader->setReading(false);
}

/*
 * Runs a pool's connections against real framed clients and checks how they are bound to sessions,
 * found, filtered, broadcast to, closed to make room and destroyed. connectClient() returns once
 * the pool has announced the connection, so connections are numbered in the order the clients were
 * made; a destroyed one keeps its place in m_connections as a null pointer. The sockets live on
 * worker threads while the tests run on the main one, so what a socket does is awaited by running
 * events, not checked at once.
 */
#include "handshake_request.h"
#include "impl/tcp_socket_worker.h"
#include "log_capture.h"
#include "server_error_event.h"
#include "socket_thread_check.h"
#include "socket_thread_links.h"
#include "tcp_connection_fixture.h"
#include "tcp_connection_list.h"
#include "tcp_connection_tracker.h"
#include "tcp_listener.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

using client_server_protocol::HandshakeRequest;
using client_server_protocol::NetworkMessageType;
using client_server_protocol::ServerErrorEvent;
using tcp_connection_impl::TcpSocketWorker;

namespace {
using TcpConnectionPoolTest = TcpConnectionFixture;
} // namespace

TEST_F(TcpConnectionPoolTest, SessionIdIsBoundOnce)
{
    connectClient();
    TcpConnection *connection = connectionAt(0);
    QSignalSpy poolSpy(m_pool, &TcpConnectionPool::userSessionIdSet);

    // The steps run in order on one connection, each starting from what the one before left: the
    // empty id is refused while nothing is bound, "session-1" binds, and after that neither the
    // same id nor another is accepted.
    const struct {
        QByteArray id;
        QString critical; // empty: accepted
    } steps[] = {
        {"", "The userSessionId is empty."},
        {"session-1", ""},
        {"session-1", "The userSessionId is already set to this value."},
        {"session-2", "Attempt to change an already set m_userSessionId."},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.id.toStdString());
        auto log = capture(QtCriticalMsg);
        const qsizetype signalsBefore = poolSpy.size();
        connection->setUserSessionId(step.id);
        EXPECT_EQ(log->singleCritical(), step.critical.isEmpty() ? QString() : step.critical);
        EXPECT_EQ(poolSpy.size(), signalsBefore + (step.critical.isEmpty() ? 1 : 0));
        // The address tells the first step from the others, which works only because the loop
        // takes the steps by reference. Nothing is bound after that step; after each later one the
        // id is "session-1", refused or not.
        EXPECT_EQ(connection->userSessionId(), &step == &steps[0] ? QByteArray() : QByteArray("session-1"));
    }
}

// A client's first frame usually arrives with the bytes that show its protocol, so the worker has it to hand out as
// soon as it starts on its thread: the connection must be listening by then.
TEST_F(TcpConnectionPoolTest, AFirstFrameThatCameWithTheProtocolSignatureReachesThePool)
{
    constexpr int kClients = 20;
    for (int i = 0; i < kClients; ++i) {
        // connectClient() would not do here: it sends the signature alone and returns only when
        // the connection exists, so the frame could never arrive together with the signature.
        auto client = std::make_shared<FramedTestClient>(m_listener->serverPort());
        m_clients.append(client);
        ASSERT_TRUE(client->waitForEncrypted());
        client->send(HandshakeRequest(1, 21, HostPort(), {NetworkMessageType::HandshakeRequest}));
    }
    EXPECT_TRUE(waitForReceived(kClients)) << m_received.size() << " of " << kClients;
    for (const Received &received : std::as_const(m_received))
        EXPECT_EQ(received.type, int(NetworkMessageType::HandshakeRequest));
}

// The listener's tracker closes a connection on its worker thread to make room, and a connection bound to a session
// is never closed for that.
TEST_F(TcpConnectionPoolTest, ConnectionsNotBoundToASessionMakeRoomOnTheirWorkerThreads)
{
    TcpConnectionTracker *tracker = m_listener->connectionTracker();
    tracker->setMaxConnections(2);
    FramedTestClient *first = connectClient();
    FramedTestClient *second = connectClient();
    connectionAt(1)->setUserSessionId("session");

    // This connection goes over the limit of 2. The first client is bound to no session and is
    // closed; the second is bound and stays, which brings the count back to 2.
    FramedTestClient *third = connectClient();
    EXPECT_TRUE(first->waitForDisconnected());
    EXPECT_TRUE(waitForConnectionCount(2));
    EXPECT_EQ(m_destroyedCount, 1);
    EXPECT_TRUE(second->isConnected());

    // The third client's connection is still at index 2, since the closed one keeps its place.
    // With both remaining connections bound, nothing can be closed for the next client.
    connectionAt(2)->setUserSessionId("other");
    // Made directly, because connectClient() expects the encryption and a pool connection that a
    // refused client does not get.
    FramedTestClient refused(m_listener->serverPort());
    EXPECT_TRUE(refused.waitForDisconnected());
    EXPECT_TRUE(m_listener->isAcceptingStopped());
    EXPECT_TRUE(second->isConnected());
    EXPECT_TRUE(third->isConnected());
    // Still 1, from the first client: turning the last one away closed no connection to make room.
    EXPECT_EQ(tracker->closedToMakeRoomCount(), 1);
}

TEST_F(TcpConnectionPoolTest, LookupsByIdAndBySessionFollowTheConnections)
{
    connectClient();
    connectClient();
    connectClient();
    // A QPointer, as this connection is destroyed before the test ends; b and c outlive their raw
    // pointers' use.
    QPointer<TcpConnection> a = connectionAt(0);
    TcpConnection *b = connectionAt(1);
    TcpConnection *c = connectionAt(2);
    EXPECT_EQ(m_pool->connectionCount(), 3);
    EXPECT_EQ(a->id().size(), 16);
    EXPECT_NE(a->id(), b->id());
    EXPECT_EQ(a->clientProtocolVersion(), -1);
    for (TcpConnection *connection : {a.data(), b, c})
        EXPECT_EQ(m_pool->findByConnectionId(connection->id()), connection);
    EXPECT_EQ(m_pool->findByConnectionId(QByteArray(16, '\0')), nullptr);

    // Bound in the order b, a, so the removal below takes the second connection of a session that
    // has two and must leave the first one findable.
    b->setUserSessionId("s");
    a->setUserSessionId("s");
    c->setUserSessionId("other");
    EXPECT_EQ(m_pool->allByUserSessionId("s"), (TcpConnectionList{a.data(), b}));
    EXPECT_EQ(m_pool->allByUserSessionId("other"), TcpConnectionList{c});
    EXPECT_TRUE(m_pool->allByUserSessionId("none").isEmpty());

    // The client of the later-bound connection leaves: the other stays under the session.
    QSignalSpy aboutToBeDestroyed(m_pool, &TcpConnectionPool::connectionIsAboutToBeDestroyed);
    // Copied now: once the connection is gone it can no longer be asked for its id.
    const QByteArray id = a->id();
    m_clients.removeFirst(); // closes the socket
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.isNull(); }, waitMsec()));
    EXPECT_EQ(aboutToBeDestroyed.size(), 1);
    EXPECT_EQ(m_destroyedCount, 1);
    EXPECT_EQ(m_pool->findByConnectionId(id), nullptr);
    EXPECT_EQ(m_pool->allByUserSessionId("s"), TcpConnectionList{b});
    EXPECT_EQ(m_pool->connectionCount(), 2);
}

TEST_F(TcpConnectionPoolTest, SendToClientsReachesEachHandshakenConnectionOnce)
{
    FramedTestClient *handshaken = connectClient();
    FramedTestClient *fresh = connectClient();
    TcpConnection *a = connectionAt(0);
    TcpConnection *b = connectionAt(1);
    // Setting a version is what makes a connection count as handshaken for the broadcast; b keeps
    // the initial -1 and is passed over.
    a->setClientProtocolVersion(3);

    auto log = capture(QtCriticalMsg);
    // The null entry and the second a each log one critical and are skipped, while b is left out
    // without a line, hence two criticals for four entries.
    TcpConnectionList{a, nullptr, a, b}.sendToClients(ServerErrorEvent("broadcast"));
    EXPECT_EQ(log->criticals(),
              (QStringList{"The nullptr encountered while a Connection* expected.",
                           "Duplicate connection encountered. Ignored."}));
    // A message sent to each afterwards marks the end of what each got.
    a->sendToClient(ServerErrorEvent("end"));
    b->sendToClient(ServerErrorEvent("end"));
    // Messages on a connection arrive in order, so a second broadcast to a, or one to b, would
    // come before "end" and shift it from its expected index.
    ASSERT_TRUE(handshaken->waitForPayloads(2));
    ASSERT_TRUE(fresh->waitForPayloads(1));
    EXPECT_EQ(handshaken->payloads().size(), 2);
    EXPECT_EQ(handshaken->explanationAt(0), "broadcast");
    EXPECT_EQ(handshaken->explanationAt(1), "end");
    EXPECT_EQ(fresh->payloads().size(), 1);
    EXPECT_EQ(fresh->explanationAt(0), "end");
}

TEST_F(TcpConnectionPoolTest, ListFiltersByVersionAndRemovesBySession)
{
    connectClient();
    connectClient();
    connectClient();
    TcpConnection *a = connectionAt(0);
    TcpConnection *b = connectionAt(1);
    TcpConnection *c = connectionAt(2);
    a->setClientProtocolVersion(1);
    b->setClientProtocolVersion(5);
    c->setClientProtocolVersion(9);
    a->setUserSessionId("s");
    c->setUserSessionId("s");

    // Both ends of the range are included: 1 to 5 takes a at 1 and b at 5, and leaves out c at 9.
    EXPECT_EQ((TcpConnectionList{c, b, a}).allByClientProtocolVersionRange(1, 5), (TcpConnectionList{b, a}));
    EXPECT_EQ((TcpConnectionList{a}).allByClientProtocolVersionRange(2, 9), TcpConnectionList{});

    auto log = capture(QtCriticalMsg);
    TcpConnectionList list{a, b, nullptr, c, b};
    list.removeAllByUserSessionId("s");
    // Removing "s" takes a and c, and the null entry goes too, with one critical. Both entries of
    // b stay: unlike sending, removal does not drop duplicates.
    EXPECT_EQ(list, (TcpConnectionList{b, b}));
    EXPECT_EQ(log->criticalCount(), 1);
}

// The framed connection's socket goes to a worker thread with its worker: whatever of the main thread heard the
// socket before hears it no more, and the socket ends on its worker's thread only.
TEST_F(TcpConnectionPoolTest, AConnectionsSocketLeavesTheMainThreadWhole)
{
    QObject giving;
    int givingCalls = 0;
    QPointer<QTcpSocket> socket;
    // Heard on the main thread before the pool takes the socket.
    QObject::disconnect(m_listener, &TcpListener::newDataFrameConnection, m_pool, nullptr);
    QObject::connect(m_listener, &TcpListener::newDataFrameConnection, &giving, [&](QTcpSocket *handed) {
        socket = handed;
        QObject::connect(handed, &QAbstractSocket::disconnected, &giving, [&] { ++givingCalls; });
    });
    // Slots are called in the order they were connected. The fixture's connection is dropped above
    // and made again here so that the pool comes after the lambda, which must link to the socket
    // before it changes threads.
    QObject::connect(m_listener, &TcpListener::newDataFrameConnection, m_pool,
                     &TcpConnectionPool::onNewDataFrameConnection);
    // The count is not reset for this test, so only its change is compared.
    const int wrongThreadBefore = SocketThreadCheck::wrongThreadCount();

    FramedTestClient *client = connectClient();
    ASSERT_FALSE(socket.isNull());
    QThread *mainThread = QThread::currentThread();
    int links = -1;
    // The socket as context makes the lambda run on the socket's own thread. Blocking keeps the
    // captured locals valid meanwhile and has the result ready for the check; it would deadlock if
    // the socket still lived on this thread. The initial -1 fails the check should the lambda not
    // run.
    QMetaObject::invokeMethod(
        socket.data(), [&] { links = SocketThreadLinks::count(socket.data(), mainThread); },
        Qt::BlockingQueuedConnection);
    EXPECT_EQ(links, 0);

    client->abort();
    ASSERT_TRUE(waitForConnectionCount(0));
    EXPECT_TRUE(QTest::qWaitFor([] { return TcpSocketWorker::liveCount() == 0; }, waitMsec()));
    // Delivers calls already queued to the main thread, so that a late one to the giving object is
    // counted before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(givingCalls, 0);
    EXPECT_EQ(SocketThreadCheck::wrongThreadCount(), wrongThreadBefore);
}

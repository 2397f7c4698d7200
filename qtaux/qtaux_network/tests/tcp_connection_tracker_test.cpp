#include "descriptor_table.h"
#include "tcp_connection_tracker.h"
#include "tcp_listener.h"
#include "test_timing.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

const QByteArray kHttpRequest = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";

// A plain HTTP listener: the tracker admits its connections like any other, and the HTTP ones come out at once.
class TcpConnectionTrackerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_listener = std::make_unique<TcpListener>(HostPort("127.0.0.1", 0), QSslCertificate(), QSslKey(), nullptr);
        ASSERT_TRUE(m_listener->isListening());
        QObject::connect(m_listener.get(), &TcpListener::newHttpConnection, m_listener.get(),
                         [this](QTcpSocket *socket) { m_serverSockets.append(socket); });
        tracker()->setRecountInterval(0);
    }

    void TearDown() override
    {
        m_clients.clear();
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_serverSockets))
            delete socket.data();
        m_listener.reset();
    }

    TcpConnectionTracker *tracker() const { return m_listener->connectionTracker(); }

    static bool waitFor(const std::function<bool()> &condition)
    {
        return QTest::qWaitFor(condition, waitCeilingMs(15000));
    }

    // A client whose request the listener has handed over; its server-side socket is serverSocket(i).
    QTcpSocket *connectHttpClient()
    {
        const qsizetype before = m_serverSockets.size();
        QTcpSocket *client = startClient();
        client->write(kHttpRequest);
        EXPECT_TRUE(waitFor([&] { return m_serverSockets.size() > before; })) << "no hand-over";
        return client;
    }

    QTcpSocket *startClient()
    {
        m_clients.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket *client = m_clients.back().get();
        client->connectToHost(QHostAddress::LocalHost, m_listener->serverPort());
        EXPECT_TRUE(client->waitForConnected(waitCeilingMs(15000)));
        return client;
    }

    static bool waitForClosed(QTcpSocket *client)
    {
        return waitFor([client] { return client->state() == QAbstractSocket::UnconnectedState; });
    }

    QTcpSocket *serverSocket(qsizetype i) const { return m_serverSockets.value(i).data(); }

    std::unique_ptr<TcpListener> m_listener;
    std::vector<std::unique_ptr<QTcpSocket>> m_clients;
    QList<QPointer<QTcpSocket>> m_serverSockets;
};

TEST_F(TcpConnectionTrackerTest, OnePeerHoldsAtMostItsShareOfConnectionsBeforeLoginAndItsSilentOnesGoFirst)
{
    tracker()->setMaxPreLoginConnectionsPerPeer(2);
    QTcpSocket *first = connectHttpClient();
    QTcpSocket *silent = startClient();
    EXPECT_TRUE(waitFor([&] { return tracker()->preLoginConnectionCount(QHostAddress::LocalHost) == 2; }));

    // Another from the same address is let in, and one that has sent nothing goes before an older one that has.
    QTcpSocket *second = connectHttpClient();
    EXPECT_TRUE(waitForClosed(silent));
    EXPECT_EQ(first->state(), QAbstractSocket::ConnectedState);

    // Then the oldest that has not sent a handshake: not the first, which has.
    TrackedConnection::of(serverSocket(0)).markHandshakeDone();
    QTcpSocket *third = connectHttpClient();
    EXPECT_TRUE(waitForClosed(second));
    EXPECT_EQ(first->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(tracker()->closedForPeerLimitCount(), 2);
    EXPECT_EQ(tracker()->refusedCount(), 0);
    EXPECT_EQ(tracker()->preLoginConnectionCount(QHostAddress::LocalHost), 2);

    // Once all have sent one, the oldest of them goes.
    TrackedConnection::of(serverSocket(2)).markHandshakeDone();
    connectHttpClient();
    EXPECT_TRUE(waitForClosed(first));
    EXPECT_EQ(third->state(), QAbstractSocket::ConnectedState);

    // One that logs in leaves its place to the next.
    const TrackedConnection tracked = TrackedConnection::of(serverSocket(2));
    ASSERT_FALSE(tracked.isNull());
    tracked.markLoggedIn();
    EXPECT_TRUE(tracked.isLoggedIn());
    EXPECT_EQ(tracker()->preLoginConnectionCount(QHostAddress::LocalHost), 1);
    connectHttpClient();
    EXPECT_EQ(tracker()->closedForPeerLimitCount(), 3);
    EXPECT_TRUE(waitFor([&] { return tracker()->connectionCount() == 3; }));

    // A connection that ends gives its place back; its handle does nothing any more.
    delete serverSocket(3);
    EXPECT_TRUE(waitFor([&] { return tracker()->preLoginConnectionCount(QHostAddress::LocalHost) == 1; }));
    delete serverSocket(2);
    EXPECT_TRUE(waitFor([&] { return tracker()->connectionCount() == 1; }));
    tracked.markLoggedIn();
    EXPECT_FALSE(tracked.isLoggedIn());
    EXPECT_TRUE(TrackedConnection::of(first).isNull()); // a socket no tracker admitted
}

TEST_F(TcpConnectionTrackerTest, TheOldestConnectionsNotLoggedInMakeRoomAndNoneLeftStopsAccepting)
{
    tracker()->setMaxConnections(2);
    QTcpSocket *a = connectHttpClient();
    QTcpSocket *b = connectHttpClient();

    // The third closes the oldest that has not logged in, of those that have not sent a handshake first.
    TrackedConnection::of(serverSocket(0)).markHandshakeDone();
    QTcpSocket *c = connectHttpClient();
    EXPECT_TRUE(waitForClosed(b));
    EXPECT_EQ(a->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(tracker()->closedToMakeRoomCount(), 1);
    EXPECT_TRUE(waitFor([&] { return tracker()->connectionCount() == 2; }));

    // With every connection logged in, a new one is refused and the listener stops accepting.
    TrackedConnection::of(serverSocket(0)).markLoggedIn();
    TrackedConnection::of(serverSocket(2)).markLoggedIn();
    QTcpSocket *refused = startClient();
    EXPECT_TRUE(waitForClosed(refused));
    EXPECT_TRUE(m_listener->isAcceptingStopped());
    EXPECT_EQ(tracker()->refusedCount(), 1);
    EXPECT_EQ(c->state(), QAbstractSocket::ConnectedState);

    // A client that comes meanwhile waits in the system's queue and is taken once a connection has ended.
    const qsizetype handedOver = m_serverSockets.size();
    QTcpSocket *waiting = startClient();
    waiting->write(kHttpRequest);
    EXPECT_FALSE(QTest::qWaitFor([&] { return m_serverSockets.size() > handedOver; }, 200));
    delete serverSocket(0);
    EXPECT_TRUE(waitFor([&] { return m_serverSockets.size() > handedOver; }));
    EXPECT_FALSE(m_listener->isAcceptingStopped());
    EXPECT_EQ(waiting->state(), QAbstractSocket::ConnectedState);
}

TEST_F(TcpConnectionTrackerTest, DescriptorsTakenElsewhereAreMadeRoomForFromConnectionsNotLoggedIn)
{
    tracker()->setDescriptorReserve(8);
    QTcpSocket *a = connectHttpClient();
    QTcpSocket *b = connectHttpClient();
    TrackedConnection::of(serverSocket(1)).markLoggedIn();

    // Two files take descriptors elsewhere; with the next connection's two (its client lives in this process too)
    // one descriptor of the reserve is missing.
    const int open = DescriptorTable::openCount();
    ASSERT_GT(open, 0);
    tracker()->setDescriptorLimit(open + 8 + 3);
    std::vector<int> files;
    for (int i = 0; i < 2; ++i)
        files.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));

    // The next connection finds the reserve short: the oldest not logged in makes room, the logged-in one stays.
    QTcpSocket *c = connectHttpClient();
    EXPECT_TRUE(waitForClosed(a));
    EXPECT_EQ(b->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(c->state(), QAbstractSocket::ConnectedState);
    EXPECT_GE(tracker()->closedToMakeRoomCount(), 1);
    for (const int fd : files)
        ::close(fd);
}

// The system itself refuses the descriptor of a new connection: the process's table is full.
TEST_F(TcpConnectionTrackerTest, AFullDescriptorTableMakesRoomAndAcceptingResumesOnceDescriptorsAreFree)
{
    tracker()->setDescriptorReserve(1);
    QTcpSocket *notLoggedIn = connectHttpClient();
    QTcpSocket *loggedIn = connectHttpClient();
    TrackedConnection::of(serverSocket(1)).markLoggedIn();

    // The client's socket is made while descriptors are free; it connects once none is.
    const int raw = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(raw, 0);
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    int highest = raw;
    for (int fd = 0; fd < 4096; ++fd) {
        if (fcntl(fd, F_GETFD) != -1)
            highest = std::max(highest, fd);
    }
    rlimit lowered = original;
    lowered.rlim_cur = rlim_t(highest + 1);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const int trackerLimit = tracker()->descriptorLimit();
    tracker()->setDescriptorLimit(highest + 1);
    std::vector<int> fillers;
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
        fillers.push_back(fd);
    const auto restore = [&] {
        for (const int fd : fillers)
            ::close(fd);
        fillers.clear();
        setrlimit(RLIMIT_NOFILE, &original);
        tracker()->setDescriptorLimit(trackerLimit);
    };

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_listener->serverPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(raw, reinterpret_cast<const sockaddr *>(&address), sizeof address);

    // The listener stops accepting instead of for good, and the connection that has not logged in makes room.
    const bool stopped = waitFor([&] { return m_listener->isAcceptingStopped(); });
    const bool madeRoom = waitFor([&] { return notLoggedIn->state() == QAbstractSocket::UnconnectedState; });
    const int connectionsWhileFull = tracker()->connectionCount();
    restore();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(madeRoom);
    EXPECT_EQ(connectionsWhileFull, 1);
    EXPECT_EQ(loggedIn->state(), QAbstractSocket::ConnectedState);

    // Descriptors free again: the waiting connection is accepted and handed over.
    const qsizetype handedOver = m_serverSockets.size();
    ASSERT_EQ(::write(raw, kHttpRequest.constData(), size_t(kHttpRequest.size())), kHttpRequest.size());
    EXPECT_TRUE(waitFor([&] { return m_serverSockets.size() > handedOver; }));
    EXPECT_FALSE(m_listener->isAcceptingStopped());
    ::close(raw);
}

TEST(TcpConnectionTracker, DefaultsFollowTheDescriptorLimit)
{
    TcpConnectionTracker tracker;
    EXPECT_EQ(tracker.descriptorReserve(), 64);
    EXPECT_EQ(tracker.maxPreLoginConnectionsPerPeer(), 256);
    EXPECT_EQ(tracker.descriptorLimit(), DescriptorTable::softLimit());
    const int open = DescriptorTable::openCount();
    EXPECT_LE(tracker.maxConnections(), tracker.descriptorLimit() - 64 - open + 2);
    EXPECT_GE(tracker.maxConnections(), tracker.descriptorLimit() - 64 - open - 2);
    tracker.setMaxConnections(5);
    EXPECT_EQ(tracker.maxConnections(), 5);
    tracker.setMaxConnections(-1);
    EXPECT_GT(tracker.maxConnections(), 5);
}

} // namespace

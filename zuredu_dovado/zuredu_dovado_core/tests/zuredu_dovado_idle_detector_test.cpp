#include "zuredu_dovado_idle_detector.h"

#include "log_capture.h"
#include "tcp_connection_pool.h"
#include "test_timing.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

int waitMsec()
{
    return waitCeilingMs(15000);
}

// The detector's time-out in seconds: stretched like the waits, so that a slow machine connects the clients before
// it runs out.
int idleSeconds()
{
    // Taken once: the factor follows the load, and a detector keeps the time-out it was made with.
    static const int seconds = testTimeFactor();
    return seconds;
}

// A pool fed by a plain local listener, and clients that come and go.
class IdleDetectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_pool, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                m_pool.onNewDataFrameConnection(socket);
        });
    }

    void TearDown() override
    {
        m_clients.clear();
        EXPECT_TRUE(waitForConnectionCount(0));
    }

    QTcpSocket *connectClient()
    {
        const int before = m_pool.connectionCount();
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, m_server.serverPort());
        EXPECT_TRUE(client->waitForConnected(waitMsec()));
        EXPECT_TRUE(waitForConnectionCount(before + 1));
        m_clients.push_back(std::move(client));
        return m_clients.back().get();
    }

    void disconnectClient(QTcpSocket *client)
    {
        const int before = m_pool.connectionCount();
        std::erase_if(m_clients, [client](const auto &c) { return c.get() == client; });
        EXPECT_TRUE(waitForConnectionCount(before - 1));
    }

    bool waitForConnectionCount(int count)
    {
        return QTest::qWaitFor([&] { return m_pool.connectionCount() == count; }, waitMsec());
    }

    // Runs the application's event loop until something quits it; 2 when nothing does in time.
    static int runApplication()
    {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        guard.start(waitMsec());
        return QCoreApplication::exec();
    }

    TcpConnectionPool m_pool {nullptr};
    QTcpServer m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_clients;
};

const QString kSet = QStringLiteral("Idle timeout is set to %1 seconds.").arg(idleSeconds());
const QString kCanceled = QStringLiteral("Idle timeout canceled by incoming connection.");

// The detector's debug lines, without those of the connections.
QStringList idleLines(const LogCapture &log)
{
    return log.messages(QtDebugMsg).filter(QRegularExpression(QStringLiteral("^Idle timeout ")));
}

TEST_F(IdleDetectorTest, CountsDownOnlyWhileNoClientIsConnectedThenQuits)
{
    LogCapture log;
    ZureduDovadoIdleDetector detector(idleSeconds(), &m_pool, nullptr);
    // Nobody connected yet: the count-down starts with the detector.
    EXPECT_TRUE(detector.isCountingDown());
    EXPECT_EQ(idleLines(log), QStringList{kSet});

    QTcpSocket *first = connectClient();
    EXPECT_FALSE(detector.isCountingDown());
    QTcpSocket *second = connectClient();
    disconnectClient(first);
    EXPECT_FALSE(detector.isCountingDown());
    // Only the first client's arrival stopped the count-down; the second and the first one's leaving said nothing.
    EXPECT_EQ(idleLines(log), (QStringList{kSet, kCanceled}));

    // The last client's leaving starts a fresh count-down, which ends the application's event loop with 0.
    disconnectClient(second);
    EXPECT_TRUE(detector.isCountingDown());
    EXPECT_EQ(idleLines(log), (QStringList{kSet, kCanceled, kSet}));
    EXPECT_EQ(runApplication(), 0);
    EXPECT_EQ(log.messages(QtInfoMsg), QStringList{QStringLiteral("Quit by idle timeout")});
    EXPECT_FALSE(detector.isCountingDown());
}

} // namespace

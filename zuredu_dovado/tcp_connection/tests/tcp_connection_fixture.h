#pragma once

#include "framed_test_client.h"
#include "log_capture.h"
#include "network_message.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "test_timing.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

class OpensslTool;
class SslCertificate;
class TcpListener;

// A real TLS listener on 127.0.0.1 whose framed-protocol sockets go to a connection pool, and clients for it.
class TcpConnectionFixture : public testing::Test
{
protected:
    struct Received {
        QPointer<TcpConnection> connection;
        int type;
        QString explanation; // of a server error event
    };

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A client whose server-side connection exists once this returns.
    FramedTestClient *connectClient(qint64 readBufferSize = 0, int receiveBufferSize = 0);
    TcpConnection *connectionAt(qsizetype i) const { return m_connections.value(i).data(); }
    bool waitForReceived(qsizetype count);
    bool waitForConnectionCount(int count);
    // On the heap: the worker threads log into it while the test's stack frames come and go.
    static std::unique_ptr<LogCapture> capture(QtMsgType only) { return std::make_unique<LogCapture>(only); }

    // The ceiling of every wait: reached only when what the test waits for never comes.
    static int waitMsec() { return waitCeilingMs(15000); }

    TcpListener *m_listener = nullptr;
    TcpConnectionPool *m_pool = nullptr;
    QList<std::shared_ptr<FramedTestClient>> m_clients;
    QList<QPointer<TcpConnection>> m_connections; // in the order of creation
    QList<Received> m_received;
    // Called after each message is recorded, with it, as the pool's receiver would be.
    TcpConnection::MessageReceiver m_onMessage;
    int m_destroyedCount = 0;
    qint64 m_heldAtSetUp = 0; // the output budget held when the test began

private:
    static OpensslTool *s_tool;
    static SslCertificate *s_certificate;
};

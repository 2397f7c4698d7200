#include "tcp_connection_fixture.h"

#include "impl/tcp_socket_worker.h"
#include "openssl_tool.h"
#include "output_budget.h"
#include "peer_log_limiter.h"
#include "server_error_event.h"
#include "ssl_certificate.h"
#include "ssl_certificate_factory.h"
#include "tcp_listener.h"

#include <QTest>
#include <QThreadPool>

using client_server_protocol::NetworkMessage;
using client_server_protocol::NetworkMessageType;
using client_server_protocol::ServerErrorEvent;
using tcp_connection_impl::TcpSocketWorker;

OpensslTool *TcpConnectionFixture::s_tool = nullptr;
SslCertificate *TcpConnectionFixture::s_certificate = nullptr;

void TcpConnectionFixture::SetUpTestSuite()
{
    qRegisterMetaType<QSharedPointer<NetworkMessage>>();
    s_tool = new OpensslTool;
    ASSERT_TRUE(s_tool->makeSelfSigned("server", "ec:P-256"));
    s_certificate = new SslCertificate(
        SslCertificateFactory::createFromFile(s_tool->path("server.pem"), s_tool->path("server.key"), {}, nullptr));
    ASSERT_FALSE(s_certificate->isNull());
}

void TcpConnectionFixture::TearDownTestSuite()
{
    delete s_certificate;
    delete s_tool;
}

void TcpConnectionFixture::SetUp()
{
    // Every client of these tests is 127.0.0.1: each test starts with the full allowance of lines about its input.
    PeerLogLimiter::instance().reset();
    m_heldAtSetUp = OutputBudget::held();
    m_pool = new TcpConnectionPool(nullptr);
    m_listener =
        new TcpListener(HostPort("127.0.0.1", 0), s_certificate->certificate(), s_certificate->privateKey(), nullptr);
    ASSERT_TRUE(m_listener->isListening());
    QObject::connect(m_listener, &TcpListener::newDataFrameConnection, m_pool,
                     &TcpConnectionPool::onNewDataFrameConnection);
    QObject::connect(m_pool, &TcpConnectionPool::connectionCreated, m_pool,
                     [this](TcpConnection *connection) { m_connections.append(connection); });
    QObject::connect(m_pool, &TcpConnectionPool::connectionDestroyed, m_pool, [this] { ++m_destroyedCount; });
    m_pool->setMessageReceiver([this](const NetworkMessage &message, TcpConnection *connection) {
        Received received{connection, message.type().toInt(), {}};
        if (message.type() == NetworkMessageType::ServerErrorEvent)
            received.explanation = static_cast<const ServerErrorEvent &>(message).explanation();
        m_received.append(received);
        if (m_onMessage)
            m_onMessage(message, connection);
    });
}

void TcpConnectionFixture::TearDown()
{
    m_clients.clear();
    delete m_listener;
    delete m_pool;
    // The workers end on their own threads.
    EXPECT_TRUE(QTest::qWaitFor([] { return TcpSocketWorker::liveCount() == 0; }, waitMsec()));
    // A picture still being encoded on the pool counts its frames once they are made, whenever that is: the budget
    // is weighed once no encoding of the test's is under way.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(waitMsec()));
    // The frames the test's connections shared are let go once the events that still name them are taken: the next
    // test starts from the output budget this one found, whatever order the tests run in.
    EXPECT_TRUE(QTest::qWaitFor([this] { return OutputBudget::held() == m_heldAtSetUp; }, waitMsec()))
        << OutputBudget::held() - m_heldAtSetUp;
    TcpSocketWorker::setLimits(TcpSocketWorker::Limits());
}

FramedTestClient *TcpConnectionFixture::connectClient(qint64 readBufferSize, int receiveBufferSize)
{
    const qsizetype before = m_connections.size();
    auto client = std::make_shared<FramedTestClient>(m_listener->serverPort(), readBufferSize, receiveBufferSize);
    m_clients.append(client);
    EXPECT_TRUE(client->waitForEncrypted());
    // The listener hands the socket over once the first bytes show the framed protocol.
    client->sendSignature();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_connections.size() > before; }, waitMsec()));
    return client.get();
}

bool TcpConnectionFixture::waitForReceived(qsizetype count)
{
    return QTest::qWaitFor([&] { return m_received.size() >= count; }, waitMsec());
}

bool TcpConnectionFixture::waitForConnectionCount(int count)
{
    return QTest::qWaitFor([&] { return m_pool->connectionCount() == count; }, waitMsec());
}

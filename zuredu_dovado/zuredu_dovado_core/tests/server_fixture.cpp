/*
 * Runs a real server inside the test process and connects encrypted test clients to it over
 * loopback. One self-signed certificate is made for the suite, while each test gets its own
 * server, built on the engine of the base fixture. Server and clients advance only while events
 * are processed, so a test follows an action with waitFor() or processEvents() before it looks for
 * queued effects.
 */
#include "server_fixture.h"

#include "network_message.h"
#include "openssl_tool.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "test_timing.h"
#include "user_session.h"
#include "user_session_pool.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

using client_server_protocol::NetworkMessage;

OpensslTool *ServerFixture::s_tool = nullptr;

void ServerFixture::SetUpTestSuite()
{
    s_tool = new OpensslTool;
    // A key that takes no noticeable time to make: each test program makes its own.
    ASSERT_TRUE(s_tool->makeSelfSigned(QStringLiteral("server"), QStringLiteral("ec:P-256")));
}

void ServerFixture::TearDownTestSuite()
{
    delete s_tool;
    s_tool = nullptr;
}

void ServerFixture::SetUp()
{
    EngineFixture::SetUp();
    startServer(config());
}

void ServerFixture::TearDown()
{
    // The server was built on engine(), so it goes before the base fixture is torn down.
    stopServer();
    EngineFixture::TearDown();
}

ZureduDovadoConfig ServerFixture::config() const
{
    ZureduDovadoConfig config;
    // Port 0 lets the system pick a free port; port() reads back the one actually bound.
    config.m_listenHostPort = HostPort(QStringLiteral("127.0.0.1"), 0);
    config.m_sslCertificateFileOptions =
        SslCertificateFileOptions(s_tool->path(QStringLiteral("server.pem")), s_tool->path(QStringLiteral("server.key")), {});
    config.m_attachmentsDir = m_dir.filePath(QStringLiteral("attachments"));
    return config;
}

void ServerFixture::startServer(const ZureduDovadoConfig &config)
{
    // Makes a restart within a test possible: SetUp() has already started a server, and on a null
    // m_server the delete does nothing.
    stopServer();
    m_server = new ZureduDovado(config, engine(), nullptr);
    m_server->restartTcpUdpListeners();
    ASSERT_NE(port(), 0);
}

void ServerFixture::stopServer()
{
    m_clients.clear();
    delete m_server;
    m_server = nullptr;
    // Deleting the server can leave deferred deletions and queued calls behind; they run here,
    // before the caller goes on.
    processEvents();
}

quint16 ServerFixture::port() const
{
    return m_server ? m_server->listeningHostPort().port() : 0;
}

ServerFixture::Client ServerFixture::connectClient()
{
    Client client;
    TcpConnection *created = nullptr;
    const QMetaObject::Connection watch = QObject::connect(
        m_server->tcpConnectionPool(), &TcpConnectionPool::connectionCreated, m_server,
        [&created](TcpConnection *connection) { created = connection; });
    client.client = std::make_shared<FramedTestClient>(port());
    EXPECT_TRUE(client.client->waitForEncrypted());
    // The listener hands the socket over once the first bytes show the framed protocol.
    client.client->sendSignature();
    EXPECT_TRUE(waitFor([&] { return created != nullptr; }));
    // The lambda writes to a local variable, so it must be disconnected before this function
    // returns, or a later connection would write through a dangling reference.
    QObject::disconnect(watch);
    client.connection = created;
    m_clients.append(client);
    return client;
}

UserSession *ServerFixture::createSession(qint64 userId, ClientType::Value clientType,
                                          const QString &clientDeviceToken)
{
    return m_server->userSessionPool()->createUserSession(userId, UserSession::generateUserSessionId(),
                                                          ClientType(clientType), clientDeviceToken, {}, {}, false);
}

ServerFixture::Client ServerFixture::connectToSession(UserSession *session)
{
    Client client = connectClient();
    if (client.connection)
        client.connection->setUserSessionId(session->userSessionId());
    return client;
}

// Decodes the client's whole payload list on every call and skips what does not parse, so the
// result can be shorter than the count given to waitForReceived(), which counts raw payloads.
QList<std::shared_ptr<NetworkMessage>> ServerFixture::received(const Client &client)
{
    QList<std::shared_ptr<NetworkMessage>> messages;
    for (const QByteArray &payload : client.client->payloads()) {
        if (NetworkMessage *message = NetworkMessage::createFromByteArray(payload))
            messages.append(std::shared_ptr<NetworkMessage>(message));
    }
    return messages;
}

bool ServerFixture::waitForReceived(const Client &client, qsizetype count)
{
    return client.client->waitForPayloads(count);
}

bool ServerFixture::waitFor(const std::function<bool()> &predicate)
{
    return QTest::qWaitFor(predicate, waitCeilingMs(15000));
}

void ServerFixture::processEvents()
{
    // Work queued by one turn can run in the next; a chain longer than three turns needs
    // waitFor().
    for (int turn = 0; turn < 3; ++turn) {
        // Outside a running event loop, processEvents() alone does not carry out deleteLater(), so
        // those deletions are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

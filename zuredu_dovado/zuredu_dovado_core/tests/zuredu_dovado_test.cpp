#include "server_fixture.h"

#include "clear_storage_cache_request.h"
#include "log_capture.h"
#include "network_message.h"
#include "ssl_certificate_manager.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "tcp_listener.h"
#include "test_timing.h"
#include "udp_crypt_key_changed_event.h"
#include "udp_datagram_processor.h"
#include "udp_ping_request.h"
#include "udp_test_peer.h"
#include "user.h"
#include "user_engine.h"
#include "user_session.h"

#include "file_watcher.h"
#include "openssl_tool.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTcpServer>

using client_server_protocol::NetworkMessage;

namespace {

using ZureduDovadoTest = ServerFixture;

TEST_F(ZureduDovadoTest, MessagesDecodedOnAConnectionReachThePoolsReceiverInOrderWithThatConnection)
{
    const Client client = connectClient();
    QList<QPair<quint32, TcpConnection *>> seen;
    server()->tcpConnectionPool()->setMessageReceiver([&](const NetworkMessage &message, TcpConnection *connection) {
        seen.append({static_cast<const client_server_protocol::Request &>(message).requestId(), connection});
    });
    for (quint32 requestId = 1; requestId <= 3; ++requestId)
        client.client->send(client_server_protocol::ClearStorageCacheRequest(requestId));
    ASSERT_TRUE(waitFor([&] { return seen.size() == 3; }));
    for (quint32 requestId = 1; requestId <= 3; ++requestId) {
        EXPECT_EQ(seen.at(requestId - 1).first, requestId);
        EXPECT_EQ(seen.at(requestId - 1).second, client.connection);
    }
}

TEST_F(ZureduDovadoTest, ACertificateChangeRebuildsTheListenerOnTheSamePortAndKeepsConnections)
{
    const quint16 before = port();
    const Client client = connectClient();
    QMetaObject::invokeMethod(server()->sslCertificateManager(), "changed");
    EXPECT_EQ(port(), before);
    EXPECT_FALSE(client.connection.isNull());
    EXPECT_TRUE(client.client->isConnected());
    // The new listener accepts clients.
    const Client another = connectClient();
    EXPECT_FALSE(another.connection.isNull());
    EXPECT_EQ(server()->tcpConnectionPool()->connectionCount(), 2);
}

TEST_F(ZureduDovadoTest, ARebuildThatCannotListenKeepsThePreviousListener)
{
    // Another socket takes the port in the moment between closing and reopening: simulated by a blocker bound to
    // the port before the rebuild (the old listener is closed first, so the blocker gets it when it is free).
    const quint16 inUse = port();
    LogCapture log(QtCriticalMsg);
    QTcpServer blocker;
    // The old listener still holds the port, so the blocker cannot have it: bind it right after the close by
    // closing the listener ourselves first.
    server()->findChild<TcpListener *>()->close();
    ASSERT_TRUE(blocker.listen(QHostAddress(QStringLiteral("127.0.0.1")), inUse));
    server()->restartTcpUdpListeners();
    EXPECT_TRUE(log.contains(QStringLiteral("keeps the previous listener")));
    EXPECT_EQ(server()->findChildren<TcpListener *>().size(), 1);
    // Once the port is free again a retry succeeds.
    blocker.close();
    EXPECT_TRUE(waitFor([&] { return server()->findChild<TcpListener *>()->isListening(); }));
    EXPECT_EQ(port(), inUse);
}

TEST_F(ZureduDovadoTest, UdpSharesThePortAndAnswersASessionsPingUnderTheKeyItsClientWasSent)
{
    ASSERT_TRUE(waitFor([&] { return server()->udpDatagramProcessor()->boundPort() == port(); }));
    const qint64 userId = insertUser(QStringLiteral("ann")).userId();
    const Client client = connectClient();
    UserSession *session = createSession(userId);
    client.connection->setUserSessionId(session->userSessionId());
    ASSERT_TRUE(waitForReceived(client, 1));

    // The key as the client learnt it over TLS.
    const auto keyEvents = received(client);
    ASSERT_EQ(keyEvents.size(), 1);
    TestSession udpSession{userId, session->userSessionId(), session->userSessionIdHash(),
                           static_cast<const client_server_protocol::UdpCryptKeyChangedEvent &>(*keyEvents.first())
                               .udpCryptKey()};
    UdpTestClient udp;
    udp.send(clientDatagram(udpSession, client_server_protocol::UdpPingRequest(41)), port());
    const auto answer = udp.receiveMessage(udpSession);
    ASSERT_NE(answer, nullptr);
    const auto *response = dynamic_cast<const client_server_protocol::UdpPingResponse *>(answer.get());
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->requestId(), 41u);

    // Once the session has ended, its datagrams find nobody (as soon as the UDP thread has heard of the end,
    // which comes in its own time).
    delete session;
    quint32 requestId = 42;
    EXPECT_TRUE(waitFor([&] {
        udp.send(clientDatagram(udpSession, client_server_protocol::UdpPingRequest(requestId++)), port());
        return udp.receiveMessage(udpSession, 200) == nullptr;
    }));
}

// A call's media ends with the change that ends the session (its user's suspension), not with the session itself a
// moment later: from the commit on, its datagrams find nobody while the session is still there.
TEST_F(ZureduDovadoTest, AnEndingSessionsDatagramsFindNobodyFromTheCommitOn)
{
    ASSERT_TRUE(waitFor([&] { return server()->udpDatagramProcessor()->boundPort() == port(); }));
    const User user = insertUser(QStringLiteral("ann"));
    const Client client = connectClient();
    const QPointer<UserSession> session = createSession(user.userId());
    client.connection->setUserSessionId(session->userSessionId());
    ASSERT_TRUE(waitForReceived(client, 1));
    const auto keyEvents = received(client);
    ASSERT_EQ(keyEvents.size(), 1);
    TestSession udpSession{user.userId(), session->userSessionId(), session->userSessionIdHash(),
                           static_cast<const client_server_protocol::UdpCryptKeyChangedEvent &>(*keyEvents.first())
                               .udpCryptKey()};
    UdpTestClient udp;
    udp.send(clientDatagram(udpSession, client_server_protocol::UdpPingRequest(1)), port());
    ASSERT_NE(udp.receiveMessage(udpSession), nullptr);

    ASSERT_FALSE(engine()
                     ->userEngine()
                     ->updateUser(User(user.userId(), user.userName(), user.passwordHash(), UserStatus::Suspended,
                                       user.isAdmin(), user.properties(), 1, 2))
                     .isRefused());
    processEvents();
    ASSERT_TRUE(session);
    quint32 requestId = 2;
    // Each ping waits briefly: the end reaches the UDP thread at once, well before the session goes.
    ASSERT_TRUE(waitFor([&] {
        udp.send(clientDatagram(udpSession, client_server_protocol::UdpPingRequest(requestId++)), port());
        return udp.receiveMessage(udpSession, 100) == nullptr;
    }));
    EXPECT_TRUE(session) << "the datagrams were answered until the session itself went";
}

// The subject of the certificate that `openssl s_client` is served on the port; the event loop runs meanwhile.
QString servedSubject(quint16 port)
{
    QProcess client;
    client.start(QStringLiteral("openssl"), {QStringLiteral("s_client"), QStringLiteral("-connect"),
                                             QStringLiteral("127.0.0.1:%1").arg(port)});
    client.closeWriteChannel();
    if (!QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, waitCeilingMs(30000)))
        return QStringLiteral("s_client did not finish");
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromData(client.readAllStandardOutput(), QSsl::Pem);
    return certificates.isEmpty() ? QStringLiteral("no certificate")
                                  : certificates.first().subjectInfo(QSslCertificate::CommonName).join(u',');
}

TEST_F(ZureduDovadoTest, OpensslClientsAreServedTheCertificateFilesAndTheirReplacement)
{
    OpensslTool tool;
    ASSERT_TRUE(tool.makeSelfSigned(QStringLiteral("first"), QStringLiteral("ec:P-256")));
    ASSERT_TRUE(tool.makeSelfSigned(QStringLiteral("second"), QStringLiteral("ec:P-256")));
    const QString certificatePath = m_dir.filePath(QStringLiteral("served.pem"));
    const QString keyPath = m_dir.filePath(QStringLiteral("served.key"));
    const auto install = [&](const QString &name) {
        QFile::remove(certificatePath);
        QFile::remove(keyPath);
        return QFile::copy(tool.path(name + QStringLiteral(".pem")), certificatePath)
            && QFile::copy(tool.path(name + QStringLiteral(".key")), keyPath);
    };
    ASSERT_TRUE(install(QStringLiteral("first")));
    ZureduDovadoConfig withFiles = config();
    withFiles.m_sslCertificateFileOptions = SslCertificateFileOptions(certificatePath, keyPath, {});
    startServer(withFiles);
    const quint16 before = port();
    EXPECT_EQ(servedSubject(before), QStringLiteral("first"));

    // The files are polled; a short interval keeps the test quick.
    for (FileWatcher *watcher : server()->sslCertificateManager()->findChildren<FileWatcher *>())
        watcher->setInterval(50);
    QSignalSpy changed(server()->sslCertificateManager(), &SslCertificateManager::changed);
    ASSERT_TRUE(install(QStringLiteral("second")));
    ASSERT_TRUE(waitFor([&] { return changed.size() > 0; }));
    processEvents();
    EXPECT_EQ(port(), before);
    EXPECT_EQ(servedSubject(port()), QStringLiteral("second"));
}

} // namespace

#include "server_fixture.h"

#include "log_capture.h"
#include "network_message.h"
#include "clear_storage_cache_request.h"
#include "ssl_certificate_manager.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "tcp_listener.h"

#include <QSslSocket>
#include <QTcpServer>

using client_server_protocol::NetworkMessage;

namespace {

using ZureduDovadoTest = ServerFixture;

TEST_F(ZureduDovadoTest, AMessageDecodedOnAConnectionReachesTheServersSignalWithThatConnection)
{
    const Client client = connectClient();
    QList<QPair<int, TcpConnection *>> seen;
    QObject::connect(server(), &ZureduDovado::networkMessage, server(),
                     [&](const NetworkMessage &message, TcpConnection *connection) {
                         seen.append({message.type().toInt(), connection});
                     });
    client.client->send(client_server_protocol::ClearStorageCacheRequest(7));
    ASSERT_TRUE(waitFor([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen.first().second, client.connection);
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

} // namespace

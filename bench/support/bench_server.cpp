/*
 * Starts a server over a filled database and gives it web sessions, connected desktop sessions and
 * a TLS port. A run goes from keptDatabase through the engine to startServer, and the other
 * functions work on the server that call returns. Deletion goes through bench_support::atExit,
 * last registered first, so the order of these calls also fixes the teardown: the database has to
 * be registered before the engine, and the engine before the server.
 */
#include "bench_server.h"

#include "bench_support.h"
#include "client_type.h"
#include "connected_sessions.h"
#include "engine_population.h"
#include "host_port.h"
#include "password_store.h"
#include "ssl_certificate.h"
#include "ssl_certificate_factory.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "tcp_listener.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QProcess>

namespace bench_server {

bench_population::EngineDatabase &keptDatabase(const QString &fileName)
{
    auto *database = new bench_population::EngineDatabase(fileName);
    bench_support::atExit([database] { delete database; });
    return *database;
}

ZureduDovado *startServer(bench_population::EngineDatabase &database, Engine *engine)
{
    ZureduDovadoConfig config;
    config.m_listenHostPort = HostPort(QStringLiteral("127.0.0.1"), 0);
    config.m_attachmentsDir = database.filePath(QStringLiteral("attachments"));
    auto *server = new ZureduDovado(config, engine, nullptr);
    // The turns after the delete run work the server left queued while the engine and the database
    // still exist, since their clean-ups come later.
    bench_support::atExit([server] {
        delete server;
        bench_support::finishTurn();
        PasswordStore::waitForBackgroundWork();
    });
    bench_support::finishTurn();
    return server;
}

TcpListener *startTlsListener(bench_population::EngineDatabase &database, ZureduDovado *server)
{
    const QString certificatePath = database.filePath(QStringLiteral("server.pem"));
    const QString keyPath = database.filePath(QStringLiteral("server.key"));
    // Both files must be written before createFromFile reads them, so a failed openssl run ends
    // here and the caller has to check for nullptr.
    if (!bench_support::makeCertificate(certificatePath, keyPath,
                                        {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"}))
        return nullptr;
    const SslCertificate certificate = SslCertificateFactory::createFromFile(certificatePath, keyPath, {}, nullptr);
    return new TcpListener(HostPort(QStringLiteral("127.0.0.1"), 0), certificate.certificate(),
                           certificate.privateKey(), server);
}

// Only the session is created; unlike in connectSessions, no connection is attached to it.
QByteArray createWebSession(ZureduDovado *server, qint64 userId)
{
    const QByteArray sessionId = UserSession::generateUserSessionId();
    server->userSessionPool()->createUserSession(userId, sessionId, ClientType(ClientType::Web), {}, {}, {}, false);
    return sessionId;
}

QList<UserSession *> connectSessions(ZureduDovado *server, const QList<qint64> &userIds, int clientProtocolVersion)
{
    // One day in milliseconds, 86,400,000, which still fits an int. The call is static, so the
    // timeout is not tied to one server and stays in force after the return.
    TcpConnection::setPingTimeout(24 * 3600 * 1000);
    TcpConnection *created = nullptr;
    // The pool announces a new connection by signal, and this handler notes it for the loop. The
    // loop uses the pointer straight after onNewDataFrameConnection, so it relies on the signal
    // being emitted within that call.
    const QMetaObject::Connection noted =
        QObject::connect(server->tcpConnectionPool(), &TcpConnectionPool::connectionCreated, server,
                         [&created](TcpConnection *connection) { created = connection; });
    QList<UserSession *> sessions;
    for (qint64 userId : userIds) {
        UserSession *session = server->userSessionPool()->createUserSession(
            userId, UserSession::generateUserSessionId(), ClientType(ClientType::Windows), {}, {}, {}, false);
        server->tcpConnectionPool()->onNewDataFrameConnection(new bench_connected_sessions::DiscardingSocket);
        // Ties the connection to the session made just above, which is why the session has to come
        // first.
        created->setUserSessionId(session->userSessionId());
        created->setClientProtocolVersion(clientProtocolVersion);
        sessions.append(session);
    }
    // The handler writes to a local variable by reference, so it must be gone before this function
    // returns.
    QObject::disconnect(noted);
    // The first UDP keys of the new sessions go out on the next turns.
    bench_connected_sessions::waitForWorkers();
    return sessions;
}

} // namespace bench_server

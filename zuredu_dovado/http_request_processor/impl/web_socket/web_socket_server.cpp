#include "web_socket/web_socket_server.h"

#include "request_context/request_origin.h"
#include "request_context/secret_hex.h"
#include "request_context/tesmar_user_session_id_cookie.h"
#include "web_socket/json_event_factory.h"
#include "web_socket/web_socket_connection.h"

#include "engine.h"
#include "engine_event.h"
#include "http_cookie.h"
#include "tcp_connection_tracker.h"
#include "user_engine_events.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QDebug>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTcpSocket>
#include <QWebSocket>

#include <functional>

namespace http_request_processor_impl {

WebSocketServer::WebSocketServer(ZureduDovado *server, QObject *parent)
    : QWebSocketServer(QStringLiteral("Tesmar WebSocket Server"), QWebSocketServer::SecureMode, parent)
    , m_server(server)
{
    connect(this, &QWebSocketServer::newConnection, this, &WebSocketServer::onNewConnection);
    // Engine events live only while they are emitted: they are handled in the emitting call. The texts are made from
    // the state each event was made in and held until the turn commits; a user's streams are closed only once his
    // end is committed.
    connect(server->engine(), &Engine::engineEvent, this, &WebSocketServer::onEngineEvent, Qt::DirectConnection);
    connect(server->engine(), &Engine::committedEngineEvent, this, &WebSocketServer::onCommittedEngineEvent,
            Qt::DirectConnection);
}

WebSocketServer::~WebSocketServer()
{
    // The connections are children and go with the server; none may report its end to a half-destroyed set.
    for (WebSocketConnection *connection : std::as_const(m_connections))
        disconnect(connection, nullptr, this, nullptr);
}

void WebSocketServer::upgrade(QTcpSocket *socket)
{
    const PeerKey key(socket->peerAddress(), socket->peerPort());
    m_pendingUpgrades.insert(key, PendingUpgrade{socket, TrackedConnection::of(socket)});
    // A later connection may come from the same address and port once this one has closed: only this socket's
    // entry goes with it.
    connect(socket, &QObject::destroyed, this, [this, key, socket] {
        const auto pending = m_pendingUpgrades.constFind(key);
        if (pending != m_pendingUpgrades.cend() && pending->socket == socket)
            m_pendingUpgrades.erase(pending);
    });
    handleConnection(socket);
}

void WebSocketServer::onNewConnection()
{
    while (QWebSocket *socket = nextPendingConnection()) {
        // Its entry is gone. An accepted socket moves to a worker thread and ends there: the stream's hand-over
        // leaves the watch on its destruction behind, with the base class's links. A refused one stays here and is
        // deleted through those links.
        const PendingUpgrade upgraded = m_pendingUpgrades.take(PeerKey(socket->peerAddress(), socket->peerPort()));
        const QNetworkRequest &request = socket->request();
        if (!isOriginAllowed(request, upgraded.socket)) {
            qWarning() << "WebSocket refused: its Origin" << request.rawHeader("Origin") << "is not of this server"
                       << request.rawHeader("Host");
            refuse(socket, QStringLiteral("Origin not allowed"));
            continue;
        }
        UserSession *userSession = authenticate(socket);
        if (!userSession) {
            refuse(socket, QStringLiteral("Authentication failed"));
            continue;
        }
        // A socket of a live session is a logged-in connection for the listener's tracker.
        upgraded.tracked.markLoggedIn();
        auto *connection = new WebSocketConnection(socket, upgraded.socket, userSession, this);
        connect(connection, &WebSocketConnection::disconnected, this, [this, connection] { forget(connection); });
        connect(userSession, &QObject::destroyed, connection, &WebSocketConnection::closeOnUserSessionEnd);
        m_connections.insert(connection);
        m_connectionsByUserId[connection->userId()].append(connection);
        closeStreamsPastLimits(connection);
    }
}

void WebSocketServer::closeStreamsPastLimits(const WebSocketConnection *newest)
{
    // The user's list is in the order the streams were opened; a stream being closed no longer counts.
    const QList<WebSocketConnection *> ofUser = m_connectionsByUserId.value(newest->userId());
    const auto closeOldest = [&](int limit, const std::function<bool(const WebSocketConnection *)> &counts) {
        QList<WebSocketConnection *> open;
        for (WebSocketConnection *connection : ofUser) {
            if (connection->isSending() && counts(connection))
                open.append(connection);
        }
        for (qsizetype i = 0; i + limit < open.size(); ++i)
            open.at(i)->closeOnStreamLimit();
    };
    closeOldest(MaxStreamsPerSession, [&](const WebSocketConnection *connection) {
        return connection->userSession() == newest->userSession();
    });
    closeOldest(MaxStreamsPerUser, [](const WebSocketConnection *) { return true; });
}

void WebSocketServer::forget(WebSocketConnection *connection)
{
    if (!m_connections.remove(connection))
        return;
    const auto ofUser = m_connectionsByUserId.find(connection->userId());
    if (ofUser != m_connectionsByUserId.end()) {
        ofUser->removeOne(connection);
        if (ofUser->isEmpty())
            m_connectionsByUserId.erase(ofUser);
    }
    connection->deleteLater();
}

void WebSocketServer::onEngineEvent(const EngineEvent &event)
{
    // The end of a user is no text for the streams: it closes them, once it is committed.
    if (m_connectionsByUserId.isEmpty() || endedUserId(event) != 0)
        return;
    JsonEventFactory factory(m_server->engine(), event);
    const QList<qint64> recipients = factory.recipientsAmong(m_connectionsByUserId.keys());
    for (qint64 userId : recipients) {
        const QList<QByteArray> frames = factory.framesFor(userId);
        if (frames.isEmpty())
            continue;
        for (WebSocketConnection *connection : m_connectionsByUserId.value(userId)) {
            // A stream of a session that is ending hears nothing from the change that ends it on; it closes as the
            // session goes.
            if (connection->isSending() && !connection->userSession()->isEnding())
                m_streamBatches.add(connection->stream(), frames);
        }
    }
    // The streams write on their worker threads; one event per thread for all of this event's messages.
    m_streamBatches.post();
}

void WebSocketServer::onCommittedEngineEvent(const EngineEvent &event)
{
    const qint64 userId = endedUserId(event);
    if (userId == 0)
        return;
    // A copy: a socket may report its end while it is being closed. What was posted to the streams for the events
    // before this one has gone ahead of the close; what the turn posts after it goes behind and is not written.
    const QList<WebSocketConnection *> connections = m_connectionsByUserId.value(userId);
    for (WebSocketConnection *connection : connections)
        connection->closeOnUserEnd();
}

qint64 WebSocketServer::endedUserId(const EngineEvent &event)
{
    switch (event.type().value()) {
    case EngineEventType::UserUpdated: {
        const User &user = static_cast<const UserUpdatedEngineEvent &>(event).user();
        return user.status() != UserStatus(UserStatus::Active) ? user.userId() : 0;
    }
    case EngineEventType::UserDeleted:
        return static_cast<const UserDeletedEngineEvent &>(event).userId();
    default:
        return 0;
    }
}

bool WebSocketServer::isOriginAllowed(const QNetworkRequest &request, const QTcpSocket *socket)
{
    // Browsers name the page on every upgrade: one without an Origin comes from a client that is no browser, which
    // holds the cookie itself. A page's is judged as the web API judges its changes.
    if (request.rawHeader("Origin").isNull())
        return true;
    const auto *sslSocket = qobject_cast<const QSslSocket *>(socket);
    return comesFromOwnPage(QString::fromLatin1(request.rawHeader("Origin")),
                            QString::fromLatin1(request.rawHeader("Referer")), request.rawHeader("Host"),
                            sslSocket && sslSocket->isEncrypted());
}

UserSession *WebSocketServer::authenticate(QWebSocket *socket) const
{
    const HttpCookies cookies =
        HttpCookies::fromCookieHeader(QString::fromLatin1(socket->request().rawHeader("Cookie")));
    const QString cookieName = QLatin1String(TesmarUserSessionIdCookie::name());
    for (const HttpCookie &cookie : cookies) {
        if (cookie.name() != cookieName)
            continue;
        QByteArray userSessionId;
        if (!secretFromHex(cookie.value().toLatin1(), &userSessionId)) {
            // The value is a secret: only its length is written.
            qCritical() << "Cannot parse userSessionIdHex: length" << cookie.value().size();
            return nullptr;
        }
        if (UserSession *userSession = m_server->userSessionPool()->findServingByUserSessionId(userSessionId))
            return userSession;
    }
    return nullptr;
}

void WebSocketServer::refuse(QWebSocket *socket, const QString &reason)
{
    // Owned here until its closing handshake ends; a peer that never ends it goes with the server.
    socket->setParent(this);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
}

} // namespace http_request_processor_impl

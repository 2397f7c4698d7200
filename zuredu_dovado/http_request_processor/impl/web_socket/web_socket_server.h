#pragma once

// Completes the WebSocket upgrades that the shared port hands over and keeps the authenticated ones: a socket
// must come from a page of this server (its Origin names its Host over the connection's own scheme, as the web API
// asks of a cookie request that changes state) and carry the session cookie of a live user session; otherwise it is closed with code 1008. The handshake's path is not examined. It hears every engine event
// once for all its connections: the users each event concerns are worked out once, and the texts built for each
// user go, in one batch per socket worker thread, to the streams of that user's connections.

#include "tcp_connection_tracker.h"
#include "web_socket/web_socket_stream_batch.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSet>
#include <QWebSocketServer>

#include <utility>

class EngineEvent;
class QNetworkRequest;
class QTcpSocket;
class QWebSocket;
class UserSession;
class ZureduDovado;

namespace http_request_processor_impl {

class WebSocketConnection;

class WebSocketServer : public QWebSocketServer
{
    Q_OBJECT

public:
    // The event streams one session, and one user in all, may have open: each is a socket and a share of every
    // event of the user. Past a bound the oldest stream is closed (1008): a browser that reloads or opens tabs
    // keeps its newest ones.
    static constexpr int MaxStreamsPerSession = 16;
    static constexpr int MaxStreamsPerUser = 64;

    WebSocketServer(ZureduDovado *server, QObject *parent);
    ~WebSocketServer() override;

    // Takes over a connection of the shared port for its upgrade (QWebSocketServer::handleConnection), keeping its
    // handle in the port's connection tracker: the upgraded QWebSocket no longer leads to its TCP socket, and an
    // authenticated stream must count as logged in, or a peer address's browsers would be refused once they
    // reached the limit of connections that have not logged in, and the streams closed first to make room.
    void upgrade(QTcpSocket *socket);

    // The live session named by the first session cookie of the handshake that names one; cookies of unknown
    // sessions are passed over, a value that is not hexadecimal refuses at once.
    UserSession *authenticate(QWebSocket *socket) const;

    const QSet<WebSocketConnection *> &connections() const { return m_connections; }

private slots:
    void onNewConnection();

private:
    // Whether the upgrade's Origin, if it has one, names this server as reached over the socket.
    static bool isOriginAllowed(const QNetworkRequest &request, const QTcpSocket *socket);
    void refuse(QWebSocket *socket, const QString &reason);
    void forget(WebSocketConnection *connection);
    // Closes the oldest streams of the newest connection's session and user that pass the bounds.
    void closeStreamsPastLimits(const WebSocketConnection *newest);
    void onEngineEvent(const EngineEvent &event);
    // Closes the streams of a user the event suspends or deletes, once that is committed.
    void onCommittedEngineEvent(const EngineEvent &event);
    // The user the event suspends or deletes, or 0.
    static qint64 endedUserId(const EngineEvent &event);

    // A socket's peer address and port, which the upgraded QWebSocket reports as its own.
    using PeerKey = std::pair<QHostAddress, quint16>;
    struct PendingUpgrade {
        QTcpSocket *socket = nullptr;
        TrackedConnection tracked;
    };

    ZureduDovado *m_server;
    // The tracked handles of the connections handed over and not yet upgraded; an entry goes with its socket.
    QHash<PeerKey, PendingUpgrade> m_pendingUpgrades;
    QSet<WebSocketConnection *> m_connections;
    // The same connections by their user, each list in the order they were opened.
    QHash<qint64, QList<WebSocketConnection *>> m_connectionsByUserId;
    WebSocketStreamBatches m_streamBatches;
};

} // namespace http_request_processor_impl

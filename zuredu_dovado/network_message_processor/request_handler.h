#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

class TcpConnection;
class UserSession;
class ZureduDovado;

namespace client_server_protocol {
class Response;
}

// One received request and its one answer. A factory makes the handler with a copy of the request and the
// requester's context; its creator connects responseCreated and starts it; the handler answers once and deletes
// itself on the event loop. Synchronous handlers override handle; those that wait for a task or a peer override
// startAndDeleteLater and call finalize when their answer exists. Main thread only.
class RequestHandler : public QObject
{
    Q_OBJECT

public:
    RequestHandler() = default;

    // User id -1 and an empty session id for requests before login; an empty connection id for the web API.
    void initialize(qint64 userId, ZureduDovado *server, const QByteArray &connectionId,
                    const QByteArray &userSessionId);

    // For the web API, where no connection tells it: the address the request came from.
    void setPeerAddress(const QHostAddress &address) { m_peerAddress = address; }

    virtual void startAndDeleteLater();

    // The connection the request came on; null for the web API or once it has closed.
    TcpConnection *connection() const;
    // The requester's session; null before login or once it has ended.
    UserSession *userSession() const;
    // The address the request came from: its connection's, or the one the web API gave; null when neither is
    // known (the connection has closed).
    QHostAddress peerAddress() const;

    qint64 userId() const { return m_userId; }
    const QByteArray &connectionId() const { return m_connectionId; }
    const QByteArray &userSessionId() const { return m_userSessionId; }
    ZureduDovado *server() const { return m_server; }

signals:
    // The receiver takes the response over.
    void responseCreated(client_server_protocol::Response *response);

protected:
    virtual client_server_protocol::Response *handle();

protected slots:
    // Emits the response (or logs that there is none) and ends the handler.
    void finalize(client_server_protocol::Response *response);

protected:
    QByteArray m_connectionId;
    QByteArray m_userSessionId;
    qint64 m_userId = 0;
    ZureduDovado *m_server = nullptr;

private:
    QHostAddress m_peerAddress;
};

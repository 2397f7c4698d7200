#pragma once

#include "tcp_connection.h"
#include "tcp_connection_list.h"

#include <QByteArray>
#include <QHash>
#include <QMultiHash>
#include <QObject>

class QTcpSocket;

// Owns every client connection of the framed protocol, finds them by connection id and by user session id, hands
// their decoded messages to one receiver and relays their life events.
class TcpConnectionPool : public QObject
{
    Q_OBJECT

public:
    explicit TcpConnectionPool(QObject *parent);

    // The connection whose 16 id bytes (TcpConnection::id) these are, or null.
    TcpConnection *findByConnectionId(const QByteArray &connectionId) const;
    // The connections bound to this session, the most recently bound first.
    TcpConnectionList allByUserSessionId(const QByteArray &userSessionId) const;
    // The most recently bound connection of this session, or null; allocates nothing.
    TcpConnection *firstByUserSessionId(const QByteArray &userSessionId) const
    {
        return m_connectionsByUserSessionId.value(userSessionId, nullptr);
    }
    int connectionCount() const { return static_cast<int>(m_connectionsById.size()); }

    // Where every connection's decoded messages go, each with its connection, on the main thread: called by the
    // connection as it takes the message from its worker, in the order the client sent them. Until one is set,
    // messages are dropped.
    void setMessageReceiver(TcpConnection::MessageReceiver receiver) { m_messageReceiver = std::move(receiver); }

public slots:
    // A socket that the listener recognised as the framed protocol; the pool takes it.
    void onNewDataFrameConnection(QTcpSocket *socket);

signals:
    void connectionCreated(TcpConnection *connection);
    void userSessionIdSet(TcpConnection *connection);
    void connectionIsAboutToBeDestroyed(TcpConnection *connection);
    void connectionDestroyed();

private slots:
    void onUserSessionIdSet(TcpConnection *signalSender);
    void onConnectionIsAboutToBeDestroyed(TcpConnection *connection);

private:
    // Keyed by the raw id bytes: every id stays distinct.
    QHash<QByteArray, TcpConnection *> m_connectionsById;
    QMultiHash<QByteArray, TcpConnection *> m_connectionsByUserSessionId;
    // Read by each connection at each message: set once, it reaches the connections made before too.
    TcpConnection::MessageReceiver m_messageReceiver;
};

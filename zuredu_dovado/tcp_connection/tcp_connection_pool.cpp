#include "tcp_connection_pool.h"

#include "tcp_connection.h"

#include "impl/tcp_socket_worker_thread.h"

TcpConnectionPool::TcpConnectionPool(QObject *parent)
    : QObject(parent)
{
    // The socket worker threads start with the pool, not with its first connection: a thread needs descriptors
    // of its own (its epoll set and wake-up descriptor), which a server that is short of them may not have later.
    tcp_connection_impl::socketWorkerThreads();
}

TcpConnection *TcpConnectionPool::findByConnectionId(const QByteArray &connectionId) const
{
    return m_connectionsById.value(connectionId, nullptr);
}

TcpConnectionList TcpConnectionPool::allByUserSessionId(const QByteArray &userSessionId) const
{
    // QMultiHash::values lists the values of one key from the most recently inserted.
    const QList<TcpConnection *> connections = m_connectionsByUserSessionId.values(userSessionId);
    return TcpConnectionList(connections.cbegin(), connections.cend());
}

void TcpConnectionPool::onNewDataFrameConnection(QTcpSocket *socket)
{
    auto *connection = new TcpConnection(socket, &m_messageReceiver, this);
    m_connectionsById.insert(connection->id(), connection);

    connect(connection, &TcpConnection::disconnectedFromHost, connection, &QObject::deleteLater);
    connect(connection, &TcpConnection::userSessionIdSet, this, &TcpConnectionPool::onUserSessionIdSet);
    connect(connection, &TcpConnection::isAboutToBeDestroyed, this,
            &TcpConnectionPool::onConnectionIsAboutToBeDestroyed);

    emit connectionCreated(connection);
}

void TcpConnectionPool::onUserSessionIdSet(TcpConnection *signalSender)
{
    m_connectionsByUserSessionId.insert(signalSender->userSessionId(), signalSender);
    emit userSessionIdSet(signalSender);
}

void TcpConnectionPool::onConnectionIsAboutToBeDestroyed(TcpConnection *connection)
{
    emit connectionIsAboutToBeDestroyed(connection);
    m_connectionsById.remove(connection->id());
    m_connectionsByUserSessionId.remove(connection->userSessionId(), connection);
    emit connectionDestroyed();
}

/*
 * Owns the connections and keeps three indexes to the same objects: by user, by session id and by
 * session id hash. Creation enters a connection into all of them and deletion takes it out of all
 * of them before freeing it, so a lookup does not return a freed connection. The session id index
 * is the one that decides whether a connection exists.
 */
#include "udp_connection_pool.h"

#include "udp_connection.h"

#include <QDebug>

namespace udp_datagram_processor_impl {

UdpConnectionPool::UdpConnectionPool(QObject *parent)
    : QObject(parent)
{
}

UdpConnectionPool::~UdpConnectionPool()
{
    // The duplicate check on creation keeps each connection in this index once, so walking it
    // alone frees each exactly once.
    qDeleteAll(m_udpConnectionByUserSessionId);
}

void UdpConnectionPool::createUdpConnection(qint64 userId, const QByteArray &userSessionId,
                                            const QByteArray &userSessionIdHash)
{
    if (m_udpConnectionByUserSessionId.contains(userSessionId)) {
        qCritical() << "This UdpConnectionPool contains UdpConnection with given userSessionId";
        return;
    }
    auto *connection = new UdpConnection(userId, userSessionId, userSessionIdHash);
    m_udpConnectionsByUserId.insert(userId, connection);
    m_udpConnectionByUserSessionId.insert(userSessionId, connection);
    m_udpConnectionByUserSessionIdHash.insert(userSessionIdHash, connection);
}

void UdpConnectionPool::deleteUdpConnectionByUserSessionId(const QByteArray &userSessionId)
{
    UdpConnection *connection = m_udpConnectionByUserSessionId.take(userSessionId);
    if (connection == nullptr) {
        qCritical() << "UdpConnection not found by userSessionId";
        return;
    }
    // The connection supplies its own keys for the other indexes, so it must stay alive until both
    // removals are done.
    m_udpConnectionByUserSessionIdHash.remove(connection->userSessionIdHash());
    // Removing by key and value leaves the user's other sessions in place.
    m_udpConnectionsByUserId.remove(connection->userId(), connection);
    delete connection;
}

UdpConnection *UdpConnectionPool::findByUserSessionIdHash(const QByteArray &userSessionIdHash) const
{
    // An unknown hash gives nullptr.
    return m_udpConnectionByUserSessionIdHash.value(userSessionIdHash);
}

UdpConnection *UdpConnectionPool::findByUserSessionId(const QByteArray &userSessionId) const
{
    return m_udpConnectionByUserSessionId.value(userSessionId);
}

QList<UdpConnection *> UdpConnectionPool::udpConnectionsByUserId(qint64 userId) const
{
    return m_udpConnectionsByUserId.values(userId);
}

} // namespace udp_datagram_processor_impl

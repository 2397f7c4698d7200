/*
 * Runs the UDP processing on the caller's thread by handing each call directly to one owned
 * UdpDatagramProcessorImpl, with no queue between them. The constructor makes that object ready
 * and the destructor shuts it down, so the calls in between find it initialized. Sessions, keys
 * and room relations set here are held behind it, and processDatagram works on that same object.
 */
#include "udp_datagram_relay.h"

#include "host_port.h"
#include "impl/udp_connection.h"
#include "impl/udp_connection_pool.h"
#include "impl/udp_datagram_processor_impl.h"
#include "user_intercom_summary.h"
#include "user_to_room_relation_set.h"

#include <QHostAddress>
#include <QNetworkDatagram>

UdpDatagramRelay::UdpDatagramRelay(std::function<qint64()> clockMs)
    : m_impl(std::make_unique<udp_datagram_processor_impl::UdpDatagramProcessorImpl>())
{
    // Set before initialize(), so that the caller's clock is already in place when the set-up
    // runs.
    m_impl->setClockForTesting(std::move(clockMs));
    m_impl->initialize();
}

UdpDatagramRelay::~UdpDatagramRelay()
{
    // Runs while the implementation is still whole: the unique_ptr deletes it only after this body
    // ends.
    m_impl->shutDown();
}

void UdpDatagramRelay::createUdpConnection(qint64 userId, const QByteArray &userSessionId,
                                           const QByteArray &userSessionIdHash)
{
    m_impl->createUdpConnection(userId, userSessionId, userSessionIdHash);
}

void UdpDatagramRelay::setUdpConnectionCryptKey(const QByteArray &userSessionId, const QByteArray &udpCryptKey)
{
    m_impl->setUdpConnectionCryptKey(userSessionId, udpCryptKey);
}

void UdpDatagramRelay::setUdpConnectionUserIntercomSummary(const QByteArray &userSessionId,
                                                           const UserIntercomSummary &summary)
{
    m_impl->setUdpConnectionUserIntercomSummary(userSessionId, summary);
}

void UdpDatagramRelay::setUserToRoomRelations(const UserToRoomRelationSet &relations)
{
    m_impl->setUserToRoomRelations(relations);
}

void UdpDatagramRelay::restartUdpListener(const HostPort &hostPort)
{
    m_impl->restartUdpListener(hostPort);
}

quint16 UdpDatagramRelay::boundPort() const
{
    return m_impl->boundPort();
}

void UdpDatagramRelay::setUdpConnectionPeer(const QByteArray &userSessionId, const QHostAddress &address, quint16 port)
{
    // Changes the pool's own connection object, so createUdpConnection must come first: a peer
    // given earlier is dropped, not remembered for later.
    if (UdpConnection *connection = m_impl->udpConnectionPool()->findByUserSessionId(userSessionId))
        connection->setPeer(address, port);
}

void UdpDatagramRelay::processDatagram(const QNetworkDatagram &datagram)
{
    m_impl->processDatagram(datagram);
}

qint64 UdpDatagramRelay::sendFailureCount() const
{
    return m_impl->sendFailureCount();
}

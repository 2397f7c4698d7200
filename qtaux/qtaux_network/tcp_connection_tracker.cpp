#include "tcp_connection_tracker.h"

#include "descriptor_table.h"
#include "impl/connection_registry.h"

#include <QAbstractSocket>
#include <QDebug>

#include <algorithm>

using qtaux_network_impl::ConnectionRegistry;
using qtaux_network_impl::ConnectionTicket;

namespace {

// Lines about closed and refused connections repeat at most this often.
constexpr qint64 kLineIntervalMsec = 60000;

} // namespace

TrackedConnection TrackedConnection::of(const QObject *socketOrOwner)
{
    TrackedConnection handle;
    if (socketOrOwner == nullptr)
        return handle;
    if (const auto *ticket = socketOrOwner->findChild<ConnectionTicket *>()) {
        handle.m_registry = ticket->registry();
        handle.m_serial = ticket->serial();
    }
    return handle;
}

void TrackedConnection::markLoggedIn() const
{
    if (m_registry)
        m_registry->markLoggedIn(m_serial);
}

void TrackedConnection::markSpoken() const
{
    if (m_registry)
        m_registry->markProgress(m_serial, ConnectionRegistry::Spoken);
}

void TrackedConnection::markHandshakeDone() const
{
    if (m_registry)
        m_registry->markProgress(m_serial, ConnectionRegistry::HandshakeDone);
}

bool TrackedConnection::isLoggedIn() const
{
    return m_registry && m_registry->isLoggedIn(m_serial);
}

TcpConnectionTracker::TcpConnectionTracker(QObject *parent)
    : QObject(parent)
    , m_registry(std::make_shared<ConnectionRegistry>())
    , m_descriptorLimit(DescriptorTable::softLimit())
    , m_descriptorsAtStart(std::max(DescriptorTable::openCount(), 0))
{
    m_otherDescriptors = m_descriptorsAtStart;
    m_sinceRecount.start();
    m_registry->setEndListener(this);
}

TcpConnectionTracker::~TcpConnectionTracker()
{
    // Connections that outlive the tracker (their sockets belong to others) keep the registry, not the tracker.
    m_registry->setEndListener(nullptr);
}

void TcpConnectionTracker::setDescriptorReserve(int count)
{
    m_descriptorReserve = std::max(count, 0);
}

int TcpConnectionTracker::maxConnections() const
{
    if (m_maxConnections >= 0)
        return m_maxConnections;
    return std::max(m_descriptorLimit - m_descriptorReserve - m_descriptorsAtStart, 0);
}

void TcpConnectionTracker::setMaxConnections(int count)
{
    m_maxConnections = std::max(count, -1);
}

void TcpConnectionTracker::setMaxPreLoginConnectionsPerPeer(int count)
{
    m_maxPreLoginConnectionsPerPeer = std::max(count, 1);
}

void TcpConnectionTracker::setDescriptorLimit(int limit)
{
    m_descriptorLimit = std::max(limit, 0);
}

int TcpConnectionTracker::connectionCount() const
{
    return m_registry->liveCount();
}

int TcpConnectionTracker::preLoginConnectionCount(const QHostAddress &peer) const
{
    return m_registry->preLoginCount(peer);
}

void TcpConnectionTracker::recount(int untracked)
{
    const int open = DescriptorTable::openCount();
    m_sinceRecount.start();
    if (open < 0)
        return; // no count to be had: the estimate stays
    // A connection asked to close may still hold its descriptor until its thread has aborted it; counted among
    // the others, it makes the estimate err on the safe side until the next count.
    m_otherDescriptors = std::max(open - m_registry->liveCount() - untracked, 0);
}

void TcpConnectionTracker::recountIfStale(int untracked)
{
    if (m_sinceRecount.elapsed() >= m_recountIntervalMsec)
        recount(untracked);
}

int TcpConnectionTracker::estimatedFree(int untracked) const
{
    return m_descriptorLimit - m_otherDescriptors - m_registry->liveCount() - untracked;
}

int TcpConnectionTracker::freeDescriptors() const
{
    return estimatedFree(0);
}

bool TcpConnectionTracker::hasRoomFor(int untracked) const
{
    return m_registry->liveCount() + untracked <= maxConnections() && estimatedFree(untracked) >= m_descriptorReserve;
}

bool TcpConnectionTracker::hasRoomForNew(qintptr descriptor, int closed) const
{
    if (!hasRoomFor(1))
        return false;
    // Every number below the new descriptor's is in use; each connection closed since gives one back.
    return descriptor < 0 || m_descriptorLimit - int(descriptor) - 1 + closed >= m_descriptorReserve;
}

bool TcpConnectionTracker::hasRoom()
{
    if (hasRoomFor(1))
        return true;
    recountIfStale(0);
    return hasRoomFor(1);
}

bool TcpConnectionTracker::closeOldestPreLogin()
{
    QHostAddress peer;
    qint64 ageMsec = 0;
    if (!m_registry->closeOldestPreLogin(nullptr, &peer, &ageMsec))
        return false;
    ++m_closedToMakeRoom;
    ++m_closedSinceLine;
    qDebug().noquote() << QStringLiteral("Closing a connection that has not logged in to make room; peer: %1, open "
                                         "for %2 s")
                              .arg(peer.toString())
                              .arg(ageMsec / 1000);
    logClosing();
    return true;
}

void TcpConnectionTracker::closeOldestPreLoginOf(const QHostAddress &peer)
{
    // The newcomer is let in and the peer's oldest goes: a refusal would let whoever holds the peer's places keep
    // them, the user logging in from that address included among the refused.
    if (!m_registry->closeOldestPreLogin(&peer))
        return;
    ++m_closedForPeerLimit;
    ++m_peerClosedSinceLine;
    if (m_sincePeerLimitLine.isValid() && m_sincePeerLimitLine.elapsed() < kLineIntervalMsec)
        return;
    qWarning().noquote() << QStringLiteral("A peer address may hold at most %1 connections that have not logged in: "
                                           "%2 of them were closed for newer ones since the last line, the latest "
                                           "from %3.")
                                .arg(m_maxPreLoginConnectionsPerPeer)
                                .arg(m_peerClosedSinceLine)
                                .arg(peer.toString());
    m_peerClosedSinceLine = 0;
    m_sincePeerLimitLine.start();
}

void TcpConnectionTracker::logClosing()
{
    if (m_sinceClosingLine.isValid() && m_sinceClosingLine.elapsed() < kLineIntervalMsec)
        return;
    qWarning().noquote() << QStringLiteral("Descriptors are short (%1 free of %2, a reserve of %3 kept; %4 "
                                           "connections, at most %5): %6 connections that had not logged in were "
                                           "closed to make room for new ones.")
                                .arg(std::max(estimatedFree(0), 0))
                                .arg(m_descriptorLimit)
                                .arg(m_descriptorReserve)
                                .arg(m_registry->liveCount())
                                .arg(maxConnections())
                                .arg(m_closedSinceLine);
    m_closedSinceLine = 0;
    m_sinceClosingLine.start();
}

TcpConnectionTracker::Admission TcpConnectionTracker::admit(QAbstractSocket *socket, qintptr descriptor)
{
    const QHostAddress peer = socket->peerAddress();
    if (m_registry->preLoginCount(peer) >= m_maxPreLoginConnectionsPerPeer)
        closeOldestPreLoginOf(peer);

    // The new socket holds its descriptor already, but belongs to no tracked connection yet. Descriptors taken
    // elsewhere (files, pipes, other sockets) show only in a count: once the table is nearer full, one is made at
    // most every recount interval.
    if (estimatedFree(1) < std::max(4 * m_descriptorReserve, m_descriptorLimit / 10))
        recountIfStale(1);
    if (!hasRoomForNew(descriptor, 0)) {
        // Count afresh before closing anyone: the estimate may be behind descriptors opened or closed elsewhere.
        recountIfStale(1);
        for (int closed = 0; !hasRoomForNew(descriptor, closed); ++closed) {
            if (!closeOldestPreLogin()) {
                ++m_refused;
                return Admission::NoRoom;
            }
        }
    }
    new ConnectionTicket(m_registry, peer, socket);
    return Admission::Admitted;
}

bool TcpConnectionTracker::makeRoom()
{
    // The refusal is the count: no descriptor is free.
    m_otherDescriptors = std::max(m_descriptorLimit - m_registry->liveCount(), 0);
    m_sinceRecount.start();
    while (estimatedFree(0) < m_descriptorReserve) {
        if (!closeOldestPreLogin())
            return false;
    }
    return true;
}

void TcpConnectionTracker::onConnectionEnded()
{
    m_registry->endNotificationTaken();
    emit connectionEnded();
}

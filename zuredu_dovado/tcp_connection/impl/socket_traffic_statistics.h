#pragma once

#include <QHostAddress>
#include <QString>

namespace tcp_connection_impl {

// The byte counters of one socket, from its hand-over to its end.
class SocketTrafficStatistics
{
public:
    SocketTrafficStatistics() = default;
    explicit SocketTrafficStatistics(const QHostAddress &peerAddress);

    void addSentBytes(quint64 count) { m_sentBytes += count; }
    void addReceivedBytes(quint64 count) { m_receivedBytes += count; }
    void stop();

    const QHostAddress &peerAddress() const { return m_peerAddress; }
    quint64 sentBytes() const { return m_sentBytes; }
    quint64 receivedBytes() const { return m_receivedBytes; }

    // "Peer: <address>, Uptime: <duration>, Sent: <size>, Received: <size>"
    QString toString() const;

private:
    QHostAddress m_peerAddress;
    qint64 m_startedUtcMillis = 0;
    quint64 m_sentBytes = 0;
    quint64 m_receivedBytes = 0;
    qint64 m_stoppedUtcMillis = 0;
};

} // namespace tcp_connection_impl

#pragma once

// The UDP side without its thread: the processing of UdpDatagramProcessor's thread, run at once on the caller's
// thread, one datagram at a time, with a clock of the caller's. For tools that measure the relay itself, free of
// the UDP thread's queue and of when datagrams happen to arrive on the socket (the voice relay benchmark).

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>

class HostPort;
class QHostAddress;
class QNetworkDatagram;
class UserIntercomSummary;
class UserToRoomRelationSet;

namespace udp_datagram_processor_impl {
class UdpDatagramProcessorImpl;
}

class UdpDatagramRelay
{
public:
    // clockMs: milliseconds of a monotonic clock; the key and replay windows are measured in it.
    explicit UdpDatagramRelay(std::function<qint64()> clockMs);
    ~UdpDatagramRelay();
    UdpDatagramRelay(const UdpDatagramRelay &) = delete;
    UdpDatagramRelay &operator=(const UdpDatagramRelay &) = delete;

    // As UdpDatagramProcessor's operations, done before they return.
    void createUdpConnection(qint64 userId, const QByteArray &userSessionId, const QByteArray &userSessionIdHash);
    void setUdpConnectionCryptKey(const QByteArray &userSessionId, const QByteArray &udpCryptKey);
    void setUdpConnectionUserIntercomSummary(const QByteArray &userSessionId, const UserIntercomSummary &summary);
    void setUserToRoomRelations(const UserToRoomRelationSet &relations);
    void restartUdpListener(const HostPort &hostPort);
    quint16 boundPort() const;

    // Where the session's datagrams come from, and so where what it is sent goes: for a session that listens
    // without sending anything first. Nothing for a session without a connection.
    void setUdpConnectionPeer(const QByteArray &userSessionId, const QHostAddress &address, quint16 port);

    // One received datagram, from its envelope to the answer or the relay.
    void processDatagram(const QNetworkDatagram &datagram);
    // Datagrams the socket failed to send so far.
    qint64 sendFailureCount() const;

private:
    std::unique_ptr<udp_datagram_processor_impl::UdpDatagramProcessorImpl> m_impl;
};

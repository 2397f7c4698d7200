#pragma once

// The server's UDP side: one thread of its own receives the sessions' encrypted datagrams, answers their pings and
// relays their voice frames to the sessions that listen. The server object keeps it informed of the sessions, their
// keys, intercom choices and voice echo flags, and of the room memberships; every operation copies its arguments,
// queues them to the UDP thread and returns at once.

#include <QByteArray>
#include <QObject>
#include <QPointer>

class HostPort;
class UserIntercomSummary;
class UserToRoomRelationSet;

namespace udp_datagram_processor_impl {
class UdpDatagramProcessorThread;
}

class UdpDatagramProcessor : public QObject
{
public:
    explicit UdpDatagramProcessor(QObject *parent);
    // Ends the UDP thread (the socket is closed there first) and deletes everything it held.
    ~UdpDatagramProcessor() override;

    void createUdpConnection(qint64 userId, const QByteArray &userSessionId, const QByteArray &userSessionIdHash);
    void deleteUdpConnectionByUserSessionId(const QByteArray &userSessionId);
    // The setters do nothing for a session without a connection.
    void setUdpConnectionVoiceEchoEnabled(const QByteArray &userSessionId, bool isVoiceEchoEnabled);
    void setUdpConnectionCryptKey(const QByteArray &userSessionId, const QByteArray &udpCryptKey);
    void setUdpConnectionUserIntercomSummary(const QByteArray &userSessionId, const UserIntercomSummary &summary);
    void setUserToRoomRelations(const UserToRoomRelationSet &relations);
    // Closes the socket and binds it to the host (a literal address; "::" takes IPv4 and IPv6) and port. A failed
    // bind logs a critical line and ends the application's event loop with exit code 1.
    void restartUdpListener(const HostPort &hostPort);

    // The port the socket is bound to: 0 until a restart has run on the UDP thread, and after a failed bind.
    quint16 boundPort() const;

private:
    QPointer<udp_datagram_processor_impl::UdpDatagramProcessorThread> m_thread;
};

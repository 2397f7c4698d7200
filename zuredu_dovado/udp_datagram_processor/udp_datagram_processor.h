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
    // The environment variable of a shorter replay window, in milliseconds (below).
    static constexpr const char *ReplayWindowVariable = "TESMAR_UDP_REPLAY_WINDOW_MSEC";

    // Takes the replay window from ReplayWindowVariable when that is set.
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

    // An exact copy of a datagram accepted within this window is dropped as a replay; an older copy is told by
    // its counter (a ping id, an RTP timestamp), which only grows for as long as the key lives. Process-wide, 10 s
    // by default. The window may be shortened, to 1 ms at the least (tests that replay a datagram past it), never
    // lengthened, which would hold more of every session's datagrams; false, and nothing changes, for another value.
    static bool setReplayWindow(qint64 msec);
    static qint64 replayWindow();

private:
    QPointer<udp_datagram_processor_impl::UdpDatagramProcessorThread> m_thread;
};

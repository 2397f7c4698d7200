#pragma once

#include "flat_set.h"
#include "host_port.h"
#include "udp_datagram_batch.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

class NetworkMessageStatistician;
class QNetworkDatagram;
class QUdpSocket;
class UdpConnection;
class UserIntercomSummary;
class UserToRoomRelationSet;

namespace client_server_protocol {
class NetworkMessage;
class TransmitAudioFrameCommand;
class TransmitOpusFrameCommand;
} // namespace client_server_protocol

namespace udp_datagram_processor_impl {

class UdpConnectionPool;
class UdpDatagramDispatcher;

// Everything of the UDP thread: the socket, the session connections, the datagram loop, the voice relay and the
// ping answers. Built on the main thread, then moved to the UDP thread; from then on every call comes from there.
class UdpDatagramProcessorImpl : public QObject
{
    Q_OBJECT

public:
    UdpDatagramProcessorImpl();
    ~UdpDatagramProcessorImpl() override;

    // Builds the socket and the statistician on the thread that runs them (its first call on the UDP thread),
    // and shutDown deletes them there again before the thread ends.
    void initialize();
    void shutDown();

    void createUdpConnection(qint64 userId, const QByteArray &userSessionId, const QByteArray &userSessionIdHash);
    void deleteUdpConnectionByUserSessionId(const QByteArray &userSessionId);
    void setUdpConnectionVoiceEchoEnabled(const QByteArray &userSessionId, bool isVoiceEchoEnabled);
    void setUdpConnectionCryptKey(const QByteArray &userSessionId, const QByteArray &udpCryptKey);
    void setUdpConnectionUserIntercomSummary(const QByteArray &userSessionId, const UserIntercomSummary &summary);
    void setUserToRoomRelations(const UserToRoomRelationSet &relations);
    // The members of each room, as the relations give them.
    void setUserIdsByRoomId(const QMap<qint64, FlatSet<qint64>> &userIdsByRoomId);
    // Closes the socket and binds it again; a failure ends the application's event loop with exit code 1.
    void restartUdpListener(const HostPort &hostPort);

    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError socketError);

    // One received datagram, from its envelope to the answer or the relay.
    void processDatagram(const QNetworkDatagram &datagram);
    void sendNetworkMessage(const client_server_protocol::NetworkMessage &message, const QNetworkDatagram &origin,
                            UdpConnection *recipient);
    void processTransmitOpusFrameCommand(const client_server_protocol::TransmitOpusFrameCommand &command,
                                         UdpConnection *sender, const QNetworkDatagram &origin);

    // The port of the bound socket, 0 while unbound or after a failed bind; readable on any thread.
    quint16 boundPort() const { return m_boundPort.load(std::memory_order_acquire); }

    // Queues the function to run on the UDP thread, after everything queued before it. Callable on any thread.
    void post(std::function<void()> operation);

    // Datagrams the socket failed to send since the processor was made.
    qint64 sendFailureCount() const { return m_batch.failedCount(); }

    UdpConnectionPool *udpConnectionPool() const { return m_udpConnectionPool; }
    UdpDatagramDispatcher *udpDatagramDispatcher() const { return m_udpDatagramDispatcher; }
    // Milliseconds of a monotonic clock: the key and replay windows are measured in it. Tests and benchmarks set
    // their own.
    void setClockForTesting(std::function<qint64()> clock) { m_clockForTesting = std::move(clock); }

private:
    // Runs the functions posted so far, in order.
    Q_INVOKABLE void runPostedOperations();

    // A log line that a flood of datagrams could repeat: at most one per second, with the number dropped since.
    struct RateLimitedLine
    {
        qint64 lastLineMs = 0;
        bool hasLogged = false;
        qint64 dropped = 0;
    };

    qint64 nowMs() const;
    bool takeRateLimitedLine(RateLimitedLine *line, qint64 *dropped);
    void processTransmitAudioFrameCommand(const client_server_protocol::TransmitAudioFrameCommand &command,
                                          UdpConnection *sender, const QNetworkDatagram &origin);
    // Sends one message to every connection in m_recipients, its bytes made once and its copies in batches.
    void sendToRecipients(const client_server_protocol::NetworkMessage &message, const QNetworkDatagram &origin);
    // Queues the recipient's copy of the message bytes in m_batch.
    void queueMessageBytes(const QByteArray &messageBytes, UdpConnection *recipient);
    // Sends m_batch and logs what the socket refused.
    void flushBatch();

    UdpConnectionPool *m_udpConnectionPool = nullptr;
    UdpDatagramDispatcher *m_udpDatagramDispatcher = nullptr;
    QUdpSocket *m_udpSocket = nullptr;
    NetworkMessageStatistician *m_networkMessageStatistician = nullptr;

    std::atomic<quint16> m_boundPort{0};
    QElapsedTimer m_clock;
    std::function<qint64()> m_clockForTesting;
    RateLimitedLine m_unknownHashLine;
    RateLimitedLine m_noKeyLine;
    RateLimitedLine m_staleLine;
    RateLimitedLine m_sendFailedLine;
    // The batch's failures the log has accounted for: those of a frame are logged once its copies are out.
    qint64 m_reportedSendFailures = 0;
    // Reused by every frame, so the relay does not allocate them again.
    QList<UdpConnection *> m_recipients;
    QByteArray m_plainText;
    UdpDatagramBatch m_batch;
    // The operations handed over from other threads: the lock orders them, also for the thread sanitizer, which
    // does not see the locks of Qt's event queue.
    std::mutex m_postedOperationsMutex;
    std::deque<std::function<void()>> m_postedOperations;
};

} // namespace udp_datagram_processor_impl

#pragma once

#include "socket_traffic_statistics.h"

#include <QByteArray>
#include <QObject>
#include <QSharedPointer>

#include <atomic>

class GreenTimer;
class QTcpSocket;
class SharedOutgoingMessage;

namespace client_server_protocol {
class NetworkMessage;
}

namespace tcp_connection_impl {

// The byte work of one framed-protocol connection, on a socket worker thread: reads and cuts the input into
// frames, decodes them, and hands the messages to the main thread; encodes, frames, buffers and writes the
// outgoing ones; drops the connection of a silent client; counts the traffic. It owns the socket.
class TcpSocketWorker : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 DefaultPingTimeoutMsec = 45000;
    // Outgoing bytes that may wait for a slow reader before its connection is given up.
    static constexpr qint64 DefaultOutBufferLimit = 41943040;
    static constexpr qint32 MaxIncomingPayloadSize = 8388608;
    static constexpr qint64 FlushRetryMsec = 100;

    // Built on the main thread; the worker becomes the socket's parent.
    explicit TcpSocketWorker(QTcpSocket *socket);
    ~TcpSocketWorker() override;

    // Runs on the worker's thread, before anything else there (moveToRandomSocketWorkerThread queues it).
    void initialize();

    // Frames and writes one message; reached through the owning connection's queued signal.
    void sendToClientWithDeletion(const QSharedPointer<client_server_protocol::NetworkMessage> &networkMessage);
    // Writes the frame of a message shared with other connections, in the form this client takes; reached through
    // the batch receiver of the worker's thread.
    void sendSharedToClient(const QSharedPointer<const SharedOutgoingMessage> &message);

    void onPingTimeout();

    // Writes the frames gathered in this turn; called by the worker's thread at the end of the turn.
    void writeScheduledFrames();

    // Process-wide settings, read by workers when they arm their ping timer or buffer a message; tests
    // shorten them. Values below 1 are raised to 1.
    static void setPingTimeoutMsec(qint64 msec);
    static qint64 pingTimeoutMsec();
    static void setOutBufferLimit(qint64 bytes);
    static qint64 outBufferLimit();

    // The workers alive in the process, for tests that wait for the deletion on the worker threads.
    static int liveCount() { return s_liveCount.load(); }

signals:
    void networkMessageCreated(QSharedPointer<client_server_protocol::NetworkMessage>);
    void disconnectedFromHost();

private slots:
    void onSocketReadyRead();
    void flushOutBuffer();
    void onSocketDisconnectedFromHost();

private:
    void startOneShot(qint64 msec, void (TcpSocketWorker::*slot)());
    // Appends the frame to what this turn writes.
    void writeFrame(const QByteArray &frame);
    void scheduleFlush();
    // Everything written but not yet on the wire: our buffer and the socket's own (plain and encrypted).
    qint64 pendingOutBytes() const;
    void abortConnection();

    QTcpSocket *m_socket;
    SocketTrafficStatistics m_trafficStatistics;
    bool m_isCompressionAllowed = false;
    // A handshake request has been decoded; compressed payloads are refused until then.
    bool m_isHandshakeReceived = false;
    QByteArray m_inBuffer;
    QByteArray m_outBuffer;
    GreenTimer *m_pingTimer = nullptr;
    qint64 m_lastReadUtcMillis = 0;
    // The worker's place in its thread's list of workers to write at the end of the turn (-1: not listed).
    int m_scheduledFlushSlot = -1;

    static std::atomic<qint64> s_pingTimeoutMsec;
    static std::atomic<qint64> s_outBufferLimit;
    static std::atomic<int> s_liveCount;
};

} // namespace tcp_connection_impl

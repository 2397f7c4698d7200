#include "tcp_socket_worker.h"

#include "tcp_socket_worker_thread.h"

#include "data_frame.h"
#include "green_timer.h"
#include "handshake_request.h"
#include "network_message.h"
#include "shared_outgoing_message.h"
#include "tsan_annotations.h"

#include <QDateTime>
#include <QSslSocket>
#include <QtEndian>

#include <algorithm>

using client_server_protocol::HandshakeRequest;
using client_server_protocol::NetworkMessage;
using client_server_protocol::NetworkMessageType;

namespace tcp_connection_impl {

std::atomic<qint64> TcpSocketWorker::s_pingTimeoutMsec{DefaultPingTimeoutMsec};
std::atomic<qint64> TcpSocketWorker::s_outBufferLimit{DefaultOutBufferLimit};
std::atomic<int> TcpSocketWorker::s_liveCount{0};

TcpSocketWorker::TcpSocketWorker(QTcpSocket *socket)
    : m_socket(socket)
    , m_trafficStatistics(socket->peerAddress())
{
    m_socket->setParent(this);
    ++s_liveCount;
}

TcpSocketWorker::~TcpSocketWorker()
{
    TsanAnnotations::acquire(this); // the owning connection let go of it before asking for the deletion
    if (m_scheduledFlushSlot >= 0) {
        if (auto *workerThread = qobject_cast<TcpSocketWorkerThread *>(thread()))
            workerThread->forgetFlush(m_scheduledFlushSlot, this);
    }
    // A connection ended by the server (its session ended, say) still delivers what was queued before the end,
    // such as the answer that ended it, as far as the system takes it without waiting; then it closes.
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        if (!m_outBuffer.isEmpty())
            m_socket->write(m_outBuffer);
        m_socket->flush();
        m_socket->disconnectFromHost();
    }
    delete m_socket;
    m_trafficStatistics.stop();
    qDebug() << "Destroyed;" << m_trafficStatistics.toString();
    --s_liveCount;
}

void TcpSocketWorker::setPingTimeoutMsec(qint64 msec)
{
    s_pingTimeoutMsec.store(std::max<qint64>(msec, 1));
}

qint64 TcpSocketWorker::pingTimeoutMsec()
{
    return s_pingTimeoutMsec.load();
}

void TcpSocketWorker::setOutBufferLimit(qint64 bytes)
{
    s_outBufferLimit.store(std::max<qint64>(bytes, 1));
}

qint64 TcpSocketWorker::outBufferLimit()
{
    return s_outBufferLimit.load();
}

void TcpSocketWorker::initialize()
{
    TsanAnnotations::acquire(this); // built on the main thread, handed over by moveToRandomSocketWorkerThread
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    m_pingTimer = new GreenTimer(this);
    connect(m_pingTimer, &GreenTimer::timeout, this, &TcpSocketWorker::onPingTimeout);
    m_pingTimer->setInterval(pingTimeoutMsec());
    m_pingTimer->setSingleShot(true);
    m_pingTimer->start();

    connect(m_socket, &QIODevice::readyRead, this, &TcpSocketWorker::onSocketReadyRead);
    connect(m_socket, &QAbstractSocket::disconnected, this, &TcpSocketWorker::onSocketDisconnectedFromHost);

    // Bytes that arrived before the connection above are announced by no further readyRead.
    startOneShot(0, &TcpSocketWorker::onSocketReadyRead);
    // A client that left before the connection above would otherwise never be reported.
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        startOneShot(0, &TcpSocketWorker::onSocketDisconnectedFromHost);
}

void TcpSocketWorker::startOneShot(qint64 msec, void (TcpSocketWorker::*slot)())
{
    auto *timer = new GreenTimer(this);
    connect(timer, &GreenTimer::timeout, this, slot);
    connect(timer, &GreenTimer::timeout, timer, &QObject::deleteLater);
    timer->setSingleShot(true);
    timer->start(msec);
}

void TcpSocketWorker::onSocketReadyRead()
{
    m_lastReadUtcMillis = QDateTime::currentMSecsSinceEpoch();
    m_pingTimer->start(pingTimeoutMsec());

    const QByteArray bytes = m_socket->readAll();
    m_trafficStatistics.addReceivedBytes(static_cast<quint64>(bytes.size()));
    m_inBuffer.append(bytes);

    for (;;) {
        const DataFrame frame = DataFrame::readNextFrom(&m_inBuffer, MaxIncomingPayloadSize);
        if (frame.isNull())
            break;
        const QByteArray &payload = frame.data();
        // The client learns whether we take compressed messages only from our handshake response; before its
        // handshake request nothing compressed is inflated.
        if (!m_isHandshakeReceived && payload.size() >= 2
            && qFromLittleEndian<quint16>(payload.constData())
                == static_cast<quint16>(NetworkMessageType::NetworkMessageWithCompressedArgsDataMark)) {
            qCritical() << "Compressed NetworkMessage refused before the handshake; peer:"
                        << m_trafficStatistics.peerAddress();
            continue;
        }
        NetworkMessage *message = NetworkMessage::createFromByteArray(payload);
        if (message == nullptr) {
            qCritical() << "Cannot create NetworkMessage from DataFrame.";
            continue;
        }
        QSharedPointer<NetworkMessage> pointer(message);
        if (message->type() == NetworkMessageType::HandshakeRequest) {
            const auto &types = static_cast<const HandshakeRequest *>(message)->networkMessageTypesSupportedByClient();
            m_isHandshakeReceived = true;
            m_isCompressionAllowed =
                std::binary_search(types.cbegin(), types.cend(),
                                   NetworkMessageType(NetworkMessageType::NetworkMessageWithCompressedArgsDataMark));
        }
        TsanAnnotations::release(message); // it and its shared pointer are read on the main thread from here on
        emit networkMessageCreated(pointer);
    }
}

qint64 TcpSocketWorker::pendingOutBytes() const
{
    qint64 pending = m_outBuffer.size() + m_socket->bytesToWrite();
    if (const auto *sslSocket = qobject_cast<const QSslSocket *>(m_socket))
        pending += sslSocket->encryptedBytesToWrite();
    return pending;
}

void TcpSocketWorker::abortConnection()
{
    m_socket->abort();
    m_inBuffer.clear();
    m_outBuffer.clear();
}

void TcpSocketWorker::sendToClientWithDeletion(const QSharedPointer<NetworkMessage> &networkMessage)
{
    TsanAnnotations::acquire(networkMessage.data()); // the message and its shared pointer, made on the main thread
    const QByteArray frame = DataFrame(networkMessage->toByteArray(m_isCompressionAllowed)).toByteArray();
    SharedOutgoingMessage::addEncodedBytes(frame.size());
    writeFrame(frame);
}

void TcpSocketWorker::sendSharedToClient(const QSharedPointer<const SharedOutgoingMessage> &message)
{
    TsanAnnotations::acquire(message.data()); // made on the main thread before it was handed to any worker
    writeFrame(message->frame(m_isCompressionAllowed));
}

void TcpSocketWorker::writeFrame(const QByteArray &frame)
{
    m_outBuffer.append(frame);

    // The socket takes every write into its own buffer, so a client that stops reading is seen only by
    // counting that buffer too; such a connection is given up rather than left to grow without bound.
    if (pendingOutBytes() > outBufferLimit()) {
        qCritical() << "Unable to send networkMessage to client because m_outBuffer is full. Aborting; peer:"
                    << m_trafficStatistics.peerAddress();
        abortConnection();
        return;
    }
    scheduleFlush();
}

void TcpSocketWorker::scheduleFlush()
{
    if (m_scheduledFlushSlot >= 0)
        return;
    auto *workerThread = qobject_cast<TcpSocketWorkerThread *>(thread());
    m_scheduledFlushSlot = workerThread != nullptr ? workerThread->scheduleFlush(this) : -1;
    if (m_scheduledFlushSlot < 0)
        flushOutBuffer();
}

void TcpSocketWorker::writeScheduledFrames()
{
    m_scheduledFlushSlot = -1;
    flushOutBuffer();
}

void TcpSocketWorker::flushOutBuffer()
{
    if (m_outBuffer.isEmpty())
        return;
    const qint64 written = m_socket->write(m_outBuffer);
    if (written < 0) {
        qCritical() << "QTcpSocket write error; peer:" << m_trafficStatistics.peerAddress();
        abortConnection();
        return;
    }
    m_trafficStatistics.addSentBytes(static_cast<quint64>(written));
    m_outBuffer.remove(0, written);
    if (!m_outBuffer.isEmpty()) {
        qDebug() << "Not all data has been sent to the client. Another flushOutBuffer call will be made.";
        startOneShot(FlushRetryMsec, &TcpSocketWorker::flushOutBuffer);
    }
    m_socket->flush();
}

void TcpSocketWorker::onPingTimeout()
{
    qDebug() << "Ping timeout; timeout:" << QDateTime::currentMSecsSinceEpoch() - m_lastReadUtcMillis
             << ", peer:" << m_trafficStatistics.peerAddress();
    abortConnection();
}

void TcpSocketWorker::onSocketDisconnectedFromHost()
{
    qDebug() << "Disconnected From Host; peer:" << m_trafficStatistics.peerAddress();
    emit disconnectedFromHost();
}

} // namespace tcp_connection_impl

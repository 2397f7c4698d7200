#include "udp_datagram_processor_impl.h"

#include "audio_frame_event.h"
#include "network_message_statistician.h"
#include "opus_frame_event.h"
#include "transmit_audio_frame_command.h"
#include "transmit_opus_frame_command.h"
#include "udp_connection.h"
#include "udp_connection_pool.h"
#include "udp_datagram_dispatcher.h"
#include "udp_datagram_envelope.h"
#include "udp_datagram_freshness.h"
#include "udp_ping_request.h"
#include "user_intercom_summary.h"
#include "user_to_room_relation_set.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>

#include <memory>
#include <span>

#include <sys/socket.h>

using namespace client_server_protocol;

namespace udp_datagram_processor_impl {

namespace {

constexpr qint64 kRateLimitedLineIntervalMs = 1000;

// The seed of the replay digests: random per process, so nobody can aim a datagram at another one's digest.
size_t datagramDigestSeed()
{
    static const size_t seed = static_cast<size_t>(QRandomGenerator::system()->generate64());
    return seed;
}

std::span<const qint64> span(const FlatSet<qint64> &set)
{
    return std::span<const qint64>(set.values().constData(), static_cast<size_t>(set.size()));
}

} // namespace

UdpDatagramProcessorImpl::UdpDatagramProcessorImpl()
    : m_udpConnectionPool(new UdpConnectionPool(this))
    , m_udpDatagramDispatcher(new UdpDatagramDispatcher(m_udpConnectionPool, this))
{
    m_clock.start();
}

UdpDatagramProcessorImpl::~UdpDatagramProcessorImpl()
{
    // Deleted by the thread that ended the UDP thread; taking the lock orders the thread's last use of the queue
    // before the queue goes (the end of a thread is something the thread sanitizer does not see through Qt).
    const std::lock_guard<std::mutex> lock(m_postedOperationsMutex);
    m_postedOperations.clear();
}

void UdpDatagramProcessorImpl::post(std::function<void()> operation)
{
    {
        const std::lock_guard<std::mutex> lock(m_postedOperationsMutex);
        m_postedOperations.push_back(std::move(operation));
    }
    // One call per operation; a call that finds them all run already does nothing.
    QMetaObject::invokeMethod(this, "runPostedOperations", Qt::QueuedConnection);
}

void UdpDatagramProcessorImpl::runPostedOperations()
{
    std::deque<std::function<void()>> operations;
    {
        const std::lock_guard<std::mutex> lock(m_postedOperationsMutex);
        operations.swap(m_postedOperations);
    }
    for (const std::function<void()> &operation : operations)
        operation();
}

void UdpDatagramProcessorImpl::initialize()
{
    m_udpSocket = new QUdpSocket(this);
    // A listener never goes through a proxy; without this the bind asks the system's proxy settings first.
    m_udpSocket->setProxy(QNetworkProxy::NoProxy);
    connect(m_udpSocket, &QUdpSocket::readyRead, this, &UdpDatagramProcessorImpl::onReadyRead);
    connect(m_udpSocket, &QUdpSocket::errorOccurred, this, &UdpDatagramProcessorImpl::onSocketError);
    // Its report timer belongs to this thread, so it is made here.
    m_networkMessageStatistician = new NetworkMessageStatistician(this);
    m_networkMessageStatistician->setObjectName(QStringLiteral("[UDP] NetworkMessageStatistician"));
}

void UdpDatagramProcessorImpl::shutDown()
{
    m_batch.setSocket(-1, AF_UNSPEC);
    delete m_udpSocket;
    m_udpSocket = nullptr;
    delete m_networkMessageStatistician;
    m_networkMessageStatistician = nullptr;
    m_boundPort.store(0, std::memory_order_release);
}

void UdpDatagramProcessorImpl::createUdpConnection(qint64 userId, const QByteArray &userSessionId,
                                                   const QByteArray &userSessionIdHash)
{
    m_udpConnectionPool->createUdpConnection(userId, userSessionId, userSessionIdHash);
}

void UdpDatagramProcessorImpl::deleteUdpConnectionByUserSessionId(const QByteArray &userSessionId)
{
    m_udpConnectionPool->deleteUdpConnectionByUserSessionId(userSessionId);
}

void UdpDatagramProcessorImpl::setUdpConnectionVoiceEchoEnabled(const QByteArray &userSessionId,
                                                                bool isVoiceEchoEnabled)
{
    if (UdpConnection *connection = m_udpConnectionPool->findByUserSessionId(userSessionId))
        connection->setVoiceEchoEnabled(isVoiceEchoEnabled);
}

void UdpDatagramProcessorImpl::setUdpConnectionCryptKey(const QByteArray &userSessionId, const QByteArray &udpCryptKey)
{
    if (UdpConnection *connection = m_udpConnectionPool->findByUserSessionId(userSessionId))
        connection->setCryptKey(udpCryptKey, nowMs());
}

void UdpDatagramProcessorImpl::setUdpConnectionUserIntercomSummary(const QByteArray &userSessionId,
                                                                   const UserIntercomSummary &summary)
{
    if (UdpConnection *connection = m_udpConnectionPool->findByUserSessionId(userSessionId))
        connection->setUserIntercomSummary(summary);
}

void UdpDatagramProcessorImpl::setUserIdsByRoomId(const QMap<qint64, FlatSet<qint64>> &userIdsByRoomId)
{
    m_udpDatagramDispatcher->setUserIdsByRoomId(userIdsByRoomId);
}

void UdpDatagramProcessorImpl::setUserToRoomRelations(const UserToRoomRelationSet &relations)
{
    m_udpDatagramDispatcher->setUserToRoomRelations(relations);
}

void UdpDatagramProcessorImpl::restartUdpListener(const HostPort &hostPort)
{
    m_batch.setSocket(-1, AF_UNSPEC);
    m_udpSocket->close();
    m_boundPort.store(0, std::memory_order_release);
    // "::" is the any-address of both families: one socket takes IPv4 and IPv6 datagrams.
    const QHostAddress address = hostPort.host() == QLatin1String("::") ? QHostAddress(QHostAddress::Any)
                                                                      : QHostAddress(hostPort.host());
    if (m_udpSocket->bind(address, hostPort.port(), QAbstractSocket::ShareAddress)) {
        // The datagrams go out on the socket's descriptor directly, in batches; the family decides how their
        // addresses are written.
        const int descriptor = int(m_udpSocket->socketDescriptor());
        sockaddr_storage local{};
        socklen_t localLength = sizeof local;
        const int family = ::getsockname(descriptor, reinterpret_cast<sockaddr *>(&local), &localLength) == 0
                               ? local.ss_family
                               : AF_UNSPEC;
        m_batch.setSocket(descriptor, family);
        m_boundPort.store(m_udpSocket->localPort(), std::memory_order_release);
        qDebug().noquote().nospace() << "Successfully bound to " << hostPort.toAddressString()
                                     << ". Waiting for incoming datagrams.";
        return;
    }
    qCritical() << "Failed to bind UDP socket to:" << hostPort.toAddressString();
    // Voice cannot work without the socket, at start-up or after any later restart alike.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(1); });
}

void UdpDatagramProcessorImpl::onReadyRead()
{
    while (m_udpSocket->hasPendingDatagrams())
        processDatagram(m_udpSocket->receiveDatagram());
}

void UdpDatagramProcessorImpl::onSocketError(QAbstractSocket::SocketError socketError)
{
    qCritical() << "UdpListener socket error:" << socketError << m_udpSocket->errorString();
}

void UdpDatagramProcessorImpl::processDatagram(const QNetworkDatagram &datagram)
{
    const QByteArray payload = datagram.data();
    QByteArrayView userSessionIdHash;
    QByteArrayView cipherText;
    if (!readTwoByteArrays(payload, &userSessionIdHash, &cipherText))
        return;
    UdpConnection *connection = m_udpConnectionPool->findByUserSessionIdHash(
        QByteArray::fromRawData(userSessionIdHash.data(), userSessionIdHash.size()));
    const qint64 now = nowMs();
    qint64 dropped = 0;
    if (connection == nullptr) {
        if (takeRateLimitedLine(&m_unknownHashLine, &dropped))
            qWarning() << "UdpConnection not found by userSessionIdHash; more dropped since the previous line:" << dropped;
        return;
    }

    QByteArray messageBytes;
    const UdpConnection::OpenResult opened = connection->open(cipherText, now, &messageBytes);
    switch (opened) {
    case UdpConnection::OpenResult::NoKey:
        if (takeRateLimitedLine(&m_noKeyLine, &dropped))
            qCritical() << "UdpConnection has no UDP crypt key yet; more dropped since the previous line:" << dropped;
        return;
    case UdpConnection::OpenResult::Refused:
        return;
    case UdpConnection::OpenResult::Opened:
    case UdpConnection::OpenResult::OpenedUnderPreviousKey:
        break;
    }
    const quint64 digest = qHash(cipherText, datagramDigestSeed());
    if (connection->isRecentDatagram(digest, now))
        return;
    const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(messageBytes));
    if (!message)
        return;
    // Only a datagram that proved itself moves the session's client, and only one newer than every one its key
    // opened before: nobody can redirect its voice by naming the session's hash or by sending one of its
    // datagrams again from elsewhere, however long ago it was recorded. From the client's own address an older
    // mark is no replay to fear: a new call starts its RTP numbers anew, and datagrams overtake one another.
    const quint16 senderPort = static_cast<quint16>(datagram.senderPort());
    const bool isFromPeer =
        senderPort == connection->peerPort() && datagram.senderAddress() == connection->peerAddress();
    const std::optional<UdpDatagramFreshness::Mark> mark = UdpDatagramFreshness::markOf(*message);
    UdpDatagramFreshness &freshness = connection->freshness(opened);
    if (!isFromPeer && !(mark && freshness.isNewer(*mark))) {
        if (takeRateLimitedLine(&m_staleLine, &dropped))
            qWarning() << "An old datagram of a session came from another address and was dropped; more dropped "
                          "since the previous line:"
                       << dropped;
        return;
    }
    connection->rememberDatagram(digest, now);
    if (mark)
        freshness.accept(*mark);
    if (!isFromPeer)
        connection->setPeer(datagram.senderAddress(), senderPort);

    switch (message->type().value()) {
    case NetworkMessageType::TransmitAudioFrameCommand:
        processTransmitAudioFrameCommand(static_cast<const TransmitAudioFrameCommand &>(*message), connection,
                                         datagram);
        break;
    case NetworkMessageType::TransmitOpusFrameCommand:
        processTransmitOpusFrameCommand(static_cast<const TransmitOpusFrameCommand &>(*message), connection,
                                        datagram);
        break;
    case NetworkMessageType::UdpPingRequest:
        sendNetworkMessage(
            UdpPingResponse(static_cast<const UdpPingRequest &>(*message).requestId(), ResponseError()), datagram,
            connection);
        break;
    default:
        break;
    }
    m_networkMessageStatistician->onProcessingFinished(message->type());
}

void UdpDatagramProcessorImpl::sendNetworkMessage(const NetworkMessage &message, const QNetworkDatagram &origin,
                                                  UdpConnection *recipient)
{
    // The answer leaves from the address the client wrote to, which on a host of several addresses is the one
    // the client expects it from.
    m_batch.setSource(origin.destinationAddress());
    queueMessageBytes(message.toByteArray(false), recipient);
    flushBatch();
}

void UdpDatagramProcessorImpl::processTransmitOpusFrameCommand(const TransmitOpusFrameCommand &command,
                                                               UdpConnection *sender, const QNetworkDatagram &origin)
{
    const FlatSet<qint64> &streamingRoomIds = sender->userIntercomSummary().roomIdsToStreamAudioTo();
    const qint64 roomId = command.roomId();
    std::span<const qint64> targetRoomIds = span(streamingRoomIds);
    // A room named in the frame must be one the session streams to: nobody talks into a room uninvited.
    if (roomId != -1) {
        if (!streamingRoomIds.contains(roomId))
            return;
        targetRoomIds = std::span<const qint64>(&roomId, 1);
    }
    m_udpDatagramDispatcher->collectAudioRecipients(sender, targetRoomIds, &m_recipients);
    if (m_recipients.isEmpty())
        return;
    sendToRecipients(OpusFrameEvent(sender->userId(), sender->audioChannelId(roomId), command.audioFrame()), origin);
}

void UdpDatagramProcessorImpl::processTransmitAudioFrameCommand(const TransmitAudioFrameCommand &command,
                                                                UdpConnection *sender, const QNetworkDatagram &origin)
{
    m_udpDatagramDispatcher->collectAudioRecipients(
        sender, span(sender->userIntercomSummary().roomIdsToStreamAudioTo()), &m_recipients);
    if (m_recipients.isEmpty())
        return;
    sendToRecipients(AudioFrameEvent(sender->userId(), sender->audioChannelId(-1), command.audioFrame()), origin);
}

void UdpDatagramProcessorImpl::sendToRecipients(const NetworkMessage &message, const QNetworkDatagram &origin)
{
    const QByteArray messageBytes = message.toByteArray(false);
    m_batch.setSource(origin.destinationAddress());
    for (UdpConnection *recipient : std::as_const(m_recipients))
        queueMessageBytes(messageBytes, recipient);
    flushBatch();
}

void UdpDatagramProcessorImpl::queueMessageBytes(const QByteArray &messageBytes, UdpConnection *recipient)
{
    // A session whose client has not sent a datagram yet has nowhere to receive one.
    if (recipient->peerPort() == 0)
        return;
    // Each copy is the recipient's own: its session id inside, its key and a fresh IV.
    writeTwoByteArrays(recipient->userSessionId(), messageBytes, &m_plainText);
    char *cipherText = m_batch.reserve(UdpConnection::EncryptionOverhead + m_plainText.size());
    const qsizetype length = recipient->encryptInto(m_plainText, cipherText);
    if (length <= 0)
        return;
    m_batch.add(length, recipient->peerAddress(), recipient->peerPort());
}

void UdpDatagramProcessorImpl::flushBatch()
{
    m_batch.flush();
    const qint64 failed = m_batch.failedCount() - m_reportedSendFailures;
    if (failed == 0)
        return;
    m_reportedSendFailures = m_batch.failedCount();
    // A refusal repeats for every copy while its cause lasts (a full send queue, an unreachable network).
    m_sendFailedLine.dropped += failed - 1;
    qint64 dropped = 0;
    if (takeRateLimitedLine(&m_sendFailedLine, &dropped))
        qCritical().nospace() << "UdpListener socket error: failed to send a datagram: "
                              << qt_error_string(m_batch.lastErrorNumber())
                              << "; more failed since the previous line: " << dropped;
}

qint64 UdpDatagramProcessorImpl::nowMs() const
{
    return m_clockForTesting ? m_clockForTesting() : m_clock.elapsed();
}

bool UdpDatagramProcessorImpl::takeRateLimitedLine(RateLimitedLine *line, qint64 *dropped)
{
    const qint64 now = nowMs();
    if (line->hasLogged && now - line->lastLineMs < kRateLimitedLineIntervalMs) {
        ++line->dropped;
        return false;
    }
    *dropped = line->dropped;
    line->dropped = 0;
    line->hasLogged = true;
    line->lastLineMs = now;
    return true;
}

} // namespace udp_datagram_processor_impl

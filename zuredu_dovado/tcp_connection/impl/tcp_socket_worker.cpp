#include "tcp_socket_worker.h"

#include "shared_message_batch.h"
#include "tcp_socket_worker_thread.h"

#include "append_attachment_chunk_request.h"
#include "arg_list.h"
#include "data_frame.h"
#include "green_timer.h"
#include "handshake_request.h"
#include "network_message.h"
#include "peer_log_limiter.h"
#include "pool_call.h"
#include "pool_turns.h"
#include "request_turns.h"
#include "shared_outgoing_message.h"
#include "tsan_annotations.h"
#include "user_thumbnails_request.h"
#include "users_by_user_ids_request.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSslSocket>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>
#include <atomic>

#include <netinet/in.h>
#include <linux/sockios.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

using client_server_protocol::HandshakeRequest;
using client_server_protocol::NetworkMessage;
using client_server_protocol::NetworkMessageType;
using client_server_protocol::UserThumbnailsRequest;
using client_server_protocol::UsersByUserIdsRequest;

namespace tcp_connection_impl {

std::atomic<int> TcpSocketWorker::s_liveCount{0};

namespace {

// Reads per call of processInput before it lets the thread's other connections have a turn.
constexpr int kReadsPerTurn = 8;

// The kinds of line about a peer that the log limits.
constexpr char kDecodingLines[] = "decoding";
constexpr char kClosingLines[] = "closing";

// Requests answered by a page of messages, which may fill a frame, or by a long list of users: their answers are
// encoded on the pool, and nothing behind one is taken before its answer is weighed against the output marks, so a
// client that asks for pages ahead and does not read has one built for it, not one for each message in flight.
bool isPageRequest(const NetworkMessage &message)
{
    switch (message.type().value()) {
    case NetworkMessageType::LatestTextMessagesInRoomRequest:
    case NetworkMessageType::TextMessagesInRoomRequest:
    case NetworkMessageType::TextMessagesRequest:
    case NetworkMessageType::TextMessageBundleRequest:
        return true;
    case NetworkMessageType::UserThumbnailsRequest:
        return static_cast<const UserThumbnailsRequest &>(message).userIds().size()
               > SharedOutgoingMessage::ListEncodedOnPoolEntries;
    case NetworkMessageType::UsersByUserIdsRequest:
        return static_cast<const UsersByUserIdsRequest &>(message).userIds().size()
               > SharedOutgoingMessage::ListEncodedOnPoolEntries;
    default:
        return false;
    }
}

// Whether decoding the payload only copies its bytes: an upload's chunk, not compressed, whose arguments are the
// chunk's own and nothing else. It is decoded at once whatever its length, so that an upload, chunk after chunk,
// never waits for the decoding pool; a payload that only begins like one (a chunk's type ahead of a million small
// elements) is no chunk, and is decoded as long work.
bool isDecodedByACopy(const QByteArray &payload)
{
    constexpr qsizetype kTypeSize = 2;
    // The chunk's arguments, as its own class writes them.
    static const qsizetype kChunkArguments = [] {
        const QByteArray empty =
            client_server_protocol::AppendAttachmentChunkRequest(0, 0, 0, QByteArray()).toByteArray(false);
        return ArgList::elementCount(QByteArrayView(empty).sliced(kTypeSize));
    }();
    if (payload.size() < kTypeSize
        || qFromLittleEndian<quint16>(payload.constData()) != NetworkMessageType::AppendAttachmentChunkRequest)
        return false;
    ArgList arguments;
    return ArgList::fromByteArray(
               QByteArray::fromRawData(payload.constData() + kTypeSize, payload.size() - kTypeSize), &arguments,
               kChunkArguments)
        && arguments.size() == kChunkArguments;
}

bool isCompressed(const QByteArray &payload)
{
    return payload.size() >= 2
        && qFromLittleEndian<quint16>(payload.constData()) == NetworkMessageType::NetworkMessageWithCompressedArgsDataMark;
}

// What a compressed payload's arguments inflate to, as their form declares it (the mark, the type, then the length
// big-endian); 0 when the payload is too short to say.
qsizetype declaredInflatedSize(const QByteArray &payload)
{
    constexpr qsizetype kLengthAt = 4;
    if (payload.size() < kLengthAt + 4)
        return 0;
    return qsizetype(qFromBigEndian<quint32>(payload.constData() + kLengthAt));
}

std::atomic<qint64> g_payloadsDecodedOnPool{0};

QMutex g_tcpSocketWorkerLimitsMutex;
TcpSocketWorker::Limits g_tcpSocketWorkerLimits;

} // namespace

QEvent::Type NetworkMessageCreatedEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

TcpSocketWorker::TcpSocketWorker(QTcpSocket *socket)
    : m_socket(socket)
    , m_limits(limits())
    , m_trafficStatistics(socket->peerAddress())
    , m_peerText(socket->peerAddress().toString())
    , m_output(socket)
{
    m_socket->setParent(this);
    // Only a connection holding more than the resume mark is worth pausing. The budget asks from any thread.
    m_output.joinBudget(m_limits.inputResumeOutBytes, [this] {
        QMetaObject::invokeMethod(this, &TcpSocketWorker::onOutputBudgetPause, Qt::QueuedConnection);
    });
    ++s_liveCount;
}

TcpSocketWorker::~TcpSocketWorker()
{
    TsanAnnotations::acquire(this); // the owning connection let go of it before asking for the deletion
    auto *workerThread = qobject_cast<TcpSocketWorkerThread *>(thread());
    if (m_scheduledFlushSlot >= 0 && workerThread != nullptr)
        workerThread->forgetFlush(m_scheduledFlushSlot, this);
    if (!m_heldOutput.empty() && workerThread != nullptr)
        workerThread->sharedMessageBatchReceiver()->removeHoldingWorker(this);
    m_output.leaveBudget();
    // A connection ended by the server (its session ended, say) still delivers the last of what was queued before
    // the end, such as the answer that ended it, as far as the system takes it without waiting; then it closes. Not
    // a whole backlog: that would be encrypted at once for nobody to take.
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        // What was held aside for a picture still being encoded goes too, the answer behind it included: the
        // encoding is waited for here, once, as the connection ends.
        // An answer's place not yet filled stops it: what it holds back was never due before the answer.
        for (const HeldOutput &held : m_heldOutput) {
            if (held.message->isPlaceholder() && !held.message->isEncoded())
                break;
            queueShared(held.message);
        }
        m_output.feed(m_limits.inputResumeOutBytes);
        m_socket->flush();
        m_socket->disconnectFromHost();
    }
    m_output.clear();
    delete m_socket;
    m_trafficStatistics.stop();
    qDebug() << "Destroyed;" << m_trafficStatistics.toString();
    --s_liveCount;
}

void TcpSocketWorker::setLimits(const Limits &limits)
{
    Limits checked = limits;
    for (qint64 *value :
         {&checked.pingTimeoutMsec, &checked.outBufferLimit, &checked.inputPauseOutBytes, &checked.inputResumeOutBytes,
          &checked.stalledOutputTimeoutMsec, &checked.steadyPaceBytesPerSecond, &checked.loginTimeoutMsec,
          &checked.frameCompletionTimeoutMsec})
        *value = std::max<qint64>(*value, 1);
    checked.inputResumeOutBytes = std::min(checked.inputResumeOutBytes, checked.inputPauseOutBytes);
    checked.preLoginMaxPayloadSize = std::clamp<qint32>(checked.preLoginMaxPayloadSize, 1, MaxIncomingPayloadSize);
    checked.preLoginMaxInflatedSize = std::clamp<qint32>(checked.preLoginMaxInflatedSize, 1, MaxIncomingPayloadSize);
    const QMutexLocker locker(&g_tcpSocketWorkerLimitsMutex);
    g_tcpSocketWorkerLimits = checked;
}

TcpSocketWorker::Limits TcpSocketWorker::limits()
{
    const QMutexLocker locker(&g_tcpSocketWorkerLimitsMutex);
    return g_tcpSocketWorkerLimits;
}

GreenTimer *TcpSocketWorker::makeTimer(void (TcpSocketWorker::*slot)())
{
    auto *timer = new GreenTimer(this);
    connect(timer, &GreenTimer::timeout, this, slot);
    timer->setSingleShot(true);
    return timer;
}

void TcpSocketWorker::initialize()
{
    TsanAnnotations::acquire(this); // built on the main thread, handed over by moveToRandomSocketWorkerThread
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    keepSystemOutputShort();
    // Without a bound the socket would read everything the client sends while this worker leaves its input alone.
    m_socket->setReadBufferSize(m_isLoggedIn.load(std::memory_order_acquire) ? SocketReadBufferSize
                                                                             : PreLoginSocketReadBufferSize);

    m_pingTimer = makeTimer(&TcpSocketWorker::onPingTimeout);
    m_pingTimer->start(m_limits.pingTimeoutMsec);
    m_sinceSignOfLife.start();
    m_sinceStart.start();
    m_stalledOutputTimer = makeTimer(&TcpSocketWorker::onStalledOutputTimeout);
    m_frameTimer = makeTimer(&TcpSocketWorker::onFrameCompletionTimeout);
    m_loginTimer = makeTimer(&TcpSocketWorker::onLoginTimeout);
    if (!m_isLoggedIn.load(std::memory_order_acquire))
        m_loginTimer->start(m_limits.loginTimeoutMsec);

    connect(m_socket, &QIODevice::readyRead, this, &TcpSocketWorker::onSocketReadyRead);
    connect(m_socket, &QAbstractSocket::disconnected, this, &TcpSocketWorker::onSocketDisconnectedFromHost);
    connect(m_socket, &QIODevice::bytesWritten, this, &TcpSocketWorker::onOutputWritten);
    if (auto *sslSocket = qobject_cast<QSslSocket *>(m_socket))
        connect(sslSocket, &QSslSocket::encryptedBytesWritten, this, &TcpSocketWorker::onOutputWritten);

    // Bytes that arrived before the connection above are announced by no further readyRead.
    startOneShot(0, &TcpSocketWorker::onSocketReadyRead);
    // A client that left before the connection above would otherwise never be reported.
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        startOneShot(0, &TcpSocketWorker::onSocketDisconnectedFromHost);
}

void TcpSocketWorker::keepSystemOutputShort()
{
    // The system takes as much as its send buffer holds (megabytes, as it grows for a fast peer), and what it took is
    // out of our hands: a snapshot there can no longer give its place to a newer one, nor an answer step ahead of it.
    // So the system keeps only a little that it has not sent, and the rest waits in our queue, where the order is
    // ours. What is on its way is not limited, so a distant peer's throughput is not either.
    const int unsentBytes = static_cast<int>(SystemUnsentBytes);
    const qintptr descriptor = m_socket->socketDescriptor();
    if (descriptor >= 0
        && ::setsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_NOTSENT_LOWAT, &unsentBytes, sizeof unsentBytes)
            != 0)
        qWarning() << "Unable to bound the unsent output of the socket; peer:" << m_trafficStatistics.peerAddress();
}

void TcpSocketWorker::startOneShot(qint64 msec, void (TcpSocketWorker::*slot)())
{
    auto *timer = new GreenTimer(this);
    connect(timer, &GreenTimer::timeout, this, slot);
    connect(timer, &GreenTimer::timeout, timer, &QObject::deleteLater);
    timer->setSingleShot(true);
    timer->start(msec);
}

bool TcpSocketWorker::isOpen() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TcpSocketWorker::isInputPaused()
{
    if (m_isOutputBacklogged || m_isPayloadDecoding)
        return true;
    // A page's answer held aside while the pool encodes it is not weighed yet (takeEncodedOutput wakes the input).
    if (m_isPageAnswerAwaited && !m_heldOutput.empty())
        return true;
    // Nor is a newcomer's refusal held aside while the pool encodes it: one that sends and reads nothing would have a
    // refusal built and held, uncounted, for every frame it sends while the pool is busy.
    if (m_uncountedHeld > 0 && !m_isLoggedIn.load(std::memory_order_acquire))
        return true;
    const int inFlight = m_messagesInFlight.load(std::memory_order_acquire);
    if (inFlight >= MaxMessagesInFlight)
        return true;
    if (inFlight == 0) {
        m_isPageAnswerAwaited = false;
        return false;
    }
    if (m_isLoggedIn.load(std::memory_order_acquire) && !m_isPageAnswerAwaited)
        return false;
    // Not yet logged in, the message in flight may be the login that lifts the limits of the next frame; or a page
    // request is in flight, whose answer is weighed once it is handled. The flag is raised before the count is
    // looked at again, and the handled call lowers the count before it looks at the flag, so one of the two sees the
    // other and the input is never left waiting.
    m_isWaitingForHandling.store(true);
    if (m_messagesInFlight.load() != 0)
        return true;
    m_isWaitingForHandling.store(false);
    return isInputPaused();
}

void TcpSocketWorker::pauseInput()
{
    // The client's bytes wait in the system's buffers: its unfinished frame is not its doing now, nor its silence
    // while the main thread handles its messages. While it does not take its output, what it takes counts as its
    // sign of life instead (onOutputWritten), and a backlog above the pause mark has its own timer.
    m_frameTimer->stop();
    if (!m_isOutputBacklogged) {
        m_pingTimer->stop();
    } else if (!m_pingTimer->isActive()) {
        // Backlogged after a pause for its messages in flight, which stopped the timer: its time starts now.
        m_sinceSignOfLife.start();
        m_pingTimer->start(pingLookMsec());
    }
}

void TcpSocketWorker::onSocketReadyRead()
{
    // The socket announces each record it decrypts, several in one turn when they came together; a turn already
    // posted reads them all.
    if (!m_isInputTurnPosted)
        processInput();
}

void TcpSocketWorker::postInputTurn()
{
    if (m_isInputTurnPosted)
        return;
    m_isInputTurnPosted = true;
    QMetaObject::invokeMethod(this, &TcpSocketWorker::onInputTurn, Qt::QueuedConnection);
}

void TcpSocketWorker::onInputTurn()
{
    m_isInputTurnPosted = false;
    processInput();
}

void TcpSocketWorker::processInput()
{
    for (int reads = 0; isOpen(); ++reads) {
        dispatchFrames();
        if (!isOpen())
            return;
        if (m_isTurnSpent) {
            // The thread's other connections go first; the input is neither paused nor silent meanwhile.
            m_isTurnSpent = false;
            postInputTurn();
            return;
        }
        if (isInputPaused()) {
            pauseInput();
            return;
        }
        // Every whole frame has been taken; what is left begins the next one.
        if (!m_pingTimer->isActive())
            m_pingTimer->start(m_limits.pingTimeoutMsec);
        if (!m_inBuffer.isEmpty() && !m_frameTimer->isActive())
            m_frameTimer->start(m_limits.frameCompletionTimeoutMsec);
        if (reads == kReadsPerTurn) {
            postInputTurn();
            return;
        }

        if (m_socket->readBufferSize() != SocketReadBufferSize && m_isLoggedIn.load(std::memory_order_acquire))
            m_socket->setReadBufferSize(SocketReadBufferSize);
        const QByteArray bytes = m_socket->readAll();
        if (bytes.isEmpty())
            return;
        // A sign of life. The ping timer is not moved for every read (a busy client's reads come by the thousand
        // a second); when it fires, it waits out the rest of the time-out counted from the last read instead.
        m_sinceSignOfLife.start();
        m_trafficStatistics.addReceivedBytes(static_cast<quint64>(bytes.size()));
        if (m_inBuffer.isEmpty())
            m_frameTimer->start(m_limits.frameCompletionTimeoutMsec);
        m_inBuffer.append(bytes);
    }
}

quint64 TcpSocketWorker::currentTurn()
{
    auto *workerThread = qobject_cast<TcpSocketWorkerThread *>(thread());
    return workerThread != nullptr ? workerThread->currentTurn() : ++m_ownTurns;
}

bool TcpSocketWorker::dispatchFrames()
{
    // The framing and decoding code below logs through the limiter of this peer's lines.
    const PeerLogLimiter::Scope logScope(m_peerText);
    const quint64 turn = currentTurn();
    bool tookFrame = false;
    if (turn != m_frameTurn && isOpen() && !isInputPaused()) {
        const bool isLoggedIn = m_isLoggedIn.load(std::memory_order_acquire);
        const DataFrame frame =
            DataFrame::readNextFrom(&m_inBuffer, isLoggedIn ? MaxIncomingPayloadSize : m_limits.preLoginMaxPayloadSize);
        if (!frame.isNull()) {
            tookFrame = true;
            m_frameTurn = turn;
            if (!dispatchPayload(frame.data(), isLoggedIn) && !noteRefusedFrame())
                return true;
        }
    }
    // A frame taken or not, the next waits for a later turn; when none is there, the next read may bring it.
    m_isTurnSpent = turn == m_frameTurn && (!m_inBuffer.isEmpty() || m_socket->bytesAvailable() > 0);
    if (tookFrame) {
        // Bytes left behind the last whole frame came with the latest read: the next frame's time starts now.
        if (m_inBuffer.isEmpty())
            m_frameTimer->stop();
        else
            m_frameTimer->start(m_limits.frameCompletionTimeoutMsec);
    }
    return tookFrame;
}

bool TcpSocketWorker::noteRefusedFrame()
{
    const qint64 now = m_sinceStart.elapsed();
    std::shift_left(m_refusalMsec.begin(), m_refusalMsec.end(), 1);
    m_refusalMsec.back() = now;
    m_refusedFrames = std::min(m_refusedFrames + 1, MaxRefusedFrames);
    if (m_refusedFrames < MaxRefusedFrames || now - m_refusalMsec.front() > RefusedFramesWindowMsec)
        return true;
    if (PeerLogLimiter::instance().admit(m_peerText, kClosingLines))
        qWarning() << MaxRefusedFrames << "frames refused as malformed within" << RefusedFramesWindowMsec
                   << "ms; closing; peer:" << m_trafficStatistics.peerAddress();
    abortConnection();
    return false;
}

bool TcpSocketWorker::dispatchPayload(const QByteArray &payload, bool isLoggedIn)
{
    // What decoding costs is what the arguments inflate to, not what arrived: a few kilobytes of zeros inflate to
    // megabytes of elements. A logged-in connection's long work goes to the decoding pool in its owner's turn, and
    // its thread's other connections go on meanwhile.
    const bool compressed = isCompressed(payload);
    const bool isLong = compressed
        ? payload.size() > DecodedOnPoolPayloadSize || declaredInflatedSize(payload) > DecodedOnPoolPayloadSize
        : payload.size() > DecodedOnPoolPayloadSize && !isDecodedByACopy(payload);
    if (isLoggedIn && isLong) {
        decodeOnPool(payload);
        return true;
    }
    // A compressed payload that declares a short length is inflated here no further than the pool's size; one that
    // does not decode within it (it inflates past what it declared) is taken by the pool, with the full limit.
    const qsizetype maxInflatedSize = !isLoggedIn ? m_limits.preLoginMaxInflatedSize
        : compressed                            ? DecodedOnPoolPayloadSize
                                                : MaxIncomingPayloadSize;
    NetworkMessage *message = NetworkMessage::createFromByteArray(payload, maxInflatedSize);
    if (message == nullptr && isLoggedIn && compressed) {
        decodeOnPool(payload);
        return true;
    }
    if (message == nullptr) {
        if (PeerLogLimiter::admitCurrentPeer(kDecodingLines))
            qCritical() << "Cannot create NetworkMessage from DataFrame.";
        return false;
    }
    m_messagesInFlight.fetch_add(1, std::memory_order_acq_rel);
    handOver(message);
    return true;
}

void TcpSocketWorker::decodeOnPool(const QByteArray &payload)
{
    // Counted in flight from now: the connection takes no frame behind it until it is decoded and handed over (so
    // its messages keep their order), and the thread's other connections go on meanwhile. The decoding takes its
    // owner's turn on the pool, at the pool's lower weight.
    m_isPayloadDecoding = true;
    m_messagesInFlight.fetch_add(1, std::memory_order_acq_rel);
    g_payloadsDecodedOnPool.fetch_add(1, std::memory_order_relaxed);
    const qint64 owner = m_turnUser.load(std::memory_order_acquire);
    const PoolTurns::OwnerScope scope(owner >= 0 ? RequestTurns::userOwner(owner)
                                                 : RequestTurns::addressOwner(m_socket->peerAddress()));
    auto decoded = std::make_shared<std::unique_ptr<NetworkMessage>>();
    PoolCall::run(
        decodingPool(), this,
        [payload, decoded, peer = m_peerText] {
            // The decoding code logs through the limiter of this peer's lines, as on the worker's thread.
            const PeerLogLimiter::Scope logScope(peer);
            decoded->reset(NetworkMessage::createFromByteArray(payload, MaxIncomingPayloadSize));
        },
        [this, decoded] { onDecodedOnPool(decoded->release()); }, [this] { onDecodedOnPool(nullptr); });
}

QThreadPool *TcpSocketWorker::decodingPool()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool; // never deleted: a worker may post to it until the process ends
        made->setObjectName(QStringLiteral("FrameDecoding"));
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        return made;
    }();
    return pool;
}

qint64 TcpSocketWorker::payloadsDecodedOnPool()
{
    return g_payloadsDecodedOnPool.load(std::memory_order_relaxed);
}

void TcpSocketWorker::onDecodedOnPool(NetworkMessage *message)
{
    m_isPayloadDecoding = false;
    if (message != nullptr) {
        handOver(message);
    } else {
        m_messagesInFlight.fetch_sub(1, std::memory_order_acq_rel);
        if (PeerLogLimiter::instance().admit(m_peerText, kDecodingLines))
            qCritical() << "Cannot create NetworkMessage from DataFrame.";
        if (!noteRefusedFrame())
            return;
    }
    if (isOpen())
        processInput();
}

void TcpSocketWorker::handOver(NetworkMessage *message)
{
    // The main thread may let go of the message before this thread does: whichever thread deletes it, the other's
    // use of it came first (the main thread releases it once it has handled it).
    QSharedPointer<NetworkMessage> pointer(message, [](NetworkMessage *handled) {
        TsanAnnotations::acquire(handled);
        delete handled;
    });
    if (message->type() == NetworkMessageType::HandshakeRequest) {
        const auto &types = static_cast<const HandshakeRequest *>(message)->networkMessageTypesSupportedByClient();
        m_isCompressionAllowed.store(
            std::binary_search(types.cbegin(), types.cend(),
                               NetworkMessageType(NetworkMessageType::NetworkMessageWithCompressedArgsDataMark)),
            std::memory_order_release);
    }
    if (isPageRequest(*message))
        m_isPageAnswerAwaited = true;
    TsanAnnotations::release(message); // it and its shared pointer are read on the main thread from here on
    {
        const QMutexLocker locker(&m_messageReceiverMutex);
        if (m_messageReceiver != nullptr) {
            auto *event = new NetworkMessageCreatedEvent(pointer);
            TsanAnnotations::release(event);
            QCoreApplication::postEvent(m_messageReceiver, event);
        }
    }
}

void TcpSocketWorker::setMessageReceiver(QObject *receiver)
{
    const QMutexLocker locker(&m_messageReceiverMutex);
    m_messageReceiver = receiver;
}

void TcpSocketWorker::onMessageHandled()
{
    // Only this call lowers the count, and the worker stops taking frames at the full count (before login, at
    // any count): the call that lowers it from there wakes the worker, after the answers the main thread has
    // queued for it.
    const int before = m_messagesInFlight.fetch_sub(1);
    if (before == MaxMessagesInFlight || (before == 1 && m_isWaitingForHandling.exchange(false)))
        QMetaObject::invokeMethod(this, &TcpSocketWorker::processInput, Qt::QueuedConnection);
}

void TcpSocketWorker::abortConnection()
{
    m_pingTimer->stop();
    m_stalledOutputTimer->stop();
    m_loginTimer->stop();
    m_frameTimer->stop();
    m_socket->abort();
    m_inBuffer.clear();
    m_output.clear();
    m_excusedBytes = 0;
}

void TcpSocketWorker::sendSharedToClient(const QSharedPointer<const SharedOutgoingMessage> &message)
{
    TsanAnnotations::acquire(message.data()); // made on the main thread before it was handed to any worker
    // A connection given up encodes nothing more.
    if (!isOpen()) {
        message->recipientDone();
        return;
    }
    if (!m_heldOutput.empty() || !message->isEncoded()) {
        if (m_heldOutput.empty()) {
            if (auto *workerThread = qobject_cast<TcpSocketWorkerThread *>(thread()))
                workerThread->sharedMessageBatchReceiver()->addHoldingWorker(this);
        }
        holdOutput(message);
        // Encoded meanwhile: the announcement may have come before this message did.
        takeEncodedOutput();
        // What stays held is weighed against the marks as it comes, as queued output is.
        if (!m_heldOutput.empty() && isOpen())
            onOutputQueued();
        return;
    }
    queueShared(message);
    onOutputQueued();
}

void TcpSocketWorker::queueShared(const QSharedPointer<const SharedOutgoingMessage> &message)
{
    const bool allowCompression = m_isCompressionAllowed.load(std::memory_order_relaxed);
    // A camera's snapshot waits as its message and is encoded when it begins to go out: one that a newer snapshot
    // replaces meanwhile costs no encoding. It counts by the size its frame will have until then.
    if (const std::optional<SocketOutputQueue::LatestKey> &key = message->latestKey();
        key && message->expectedFrameSize() >= 0) {
        m_output.appendLatestToMake(
            message->expectedFrameSize(), [message, allowCompression] { return message->frame(allowCompression); },
            message, *key);
        return;
    }
    // The frame's bytes are shared, not copied: the message counts them once, and stays while this queue holds them.
    const QByteArray &frame = message->frame(allowCompression);
    message->recipientDone();
    // An answer's place given up, or an event that could not be encoded: nothing to write.
    if (frame.isEmpty())
        return;
    if (const std::optional<SocketOutputQueue::LatestKey> &key = message->latestKey())
        m_output.appendLatest(frame, message, *key);
    else if (message->isAnswer() && frame.size() <= SocketOutputQueue::SliceSize)
        m_output.appendAheadOfLatest(frame, message);
    else if (message->isPictureEvent() && frame.size() > SocketOutputQueue::SliceSize)
        m_output.appendBulk(frame, message);
    else
        m_output.appendShared(frame, message);
}

void TcpSocketWorker::holdOutput(const QSharedPointer<const SharedOutgoingMessage> &message)
{
    const std::optional<SocketOutputQueue::LatestKey> &key = message->latestKey();
    if (key) {
        const auto waiting = m_heldLatest.constFind(*key);
        if (waiting != m_heldLatest.cend()) {
            HeldOutput &held = m_heldOutput[waiting.value() - m_heldTaken];
            if (held.countedBytes >= 0)
                m_heldBytes -= held.countedBytes;
            else
                --m_uncountedHeld;
            // Replaced before it went out: this connection takes no frame of it. (A snapshot, made only as it begins
            // to go out, is let go by its one form wherever that is made.)
            if (held.message->expectedFrameSize() < 0)
                held.message->recipientDone();
            held = {message, -1};
            ++m_uncountedHeld;
            countHeld(held.message, &held.countedBytes);
            return;
        }
        m_heldLatest.insert(*key, m_heldTaken + m_heldOutput.size());
    }
    m_heldOutput.push_back({message, -1});
    ++m_uncountedHeld;
    countHeld(m_heldOutput.back().message, &m_heldOutput.back().countedBytes);
}

void TcpSocketWorker::countHeld(const QSharedPointer<const SharedOutgoingMessage> &message, qint64 *countedBytes)
{
    if (*countedBytes >= 0 || !message->isEncoded())
        return;
    // A snapshot held aside is not encoded for it: it may be replaced before it goes out.
    *countedBytes = message->expectedFrameSize() >= 0
        ? message->expectedFrameSize()
        : message->frame(m_isCompressionAllowed.load(std::memory_order_relaxed)).size();
    m_heldBytes += *countedBytes;
    --m_uncountedHeld;
}

void TcpSocketWorker::takeEncodedOutput()
{
    const bool wasRefusalAwaited = m_uncountedHeld > 0 && !m_isLoggedIn.load(std::memory_order_acquire);
    // Frames encoded meanwhile count from now on, wherever they wait.
    if (m_uncountedHeld > 0) {
        for (HeldOutput &held : m_heldOutput)
            countHeld(held.message, &held.countedBytes);
    }
    bool isQueued = false;
    qint64 released = 0;
    // Only a client that had taken what it could is excused what waited: one already behind is judged as ever, or
    // asking again and again while it reads nothing would carry it past the limit and its timers for good.
    const bool wasCaughtUp = m_output.pendingBytes() <= m_limits.inputPauseOutBytes;
    // Its time to take what it is given starts again only if it had nothing of ours to take: one that had leaves
    // its time running, or frames of a key replaced while it takes none of them would keep it for good.
    const bool hadNothingQueued = m_output.queuedBytes() == 0;
    while (!m_heldOutput.empty() && m_heldOutput.front().message->isEncoded()) {
        const HeldOutput held = std::move(m_heldOutput.front());
        m_heldOutput.pop_front();
        if (const std::optional<SocketOutputQueue::LatestKey> &key = held.message->latestKey()) {
            const auto waiting = m_heldLatest.constFind(*key);
            if (waiting != m_heldLatest.cend() && waiting.value() == m_heldTaken)
                m_heldLatest.erase(waiting);
        }
        ++m_heldTaken;
        if (held.countedBytes >= 0)
            m_heldBytes -= held.countedBytes;
        else
            --m_uncountedHeld; // encoded since it was looked at above
        if (!isOpen()) {
            held.message->recipientDone();
            continue; // given up meanwhile: nothing more is written
        }
        const qint64 queuedBefore = m_output.queuedBytes();
        queueShared(held.message);
        released += std::max<qint64>(m_output.queuedBytes() - queuedBefore, 0);
        isQueued = true;
    }
    m_output.setHeldAside(m_heldBytes);
    const bool isPageAnswerTaken = m_heldOutput.empty() && m_isPageAnswerAwaited;
    if (m_heldOutput.empty()) {
        if (auto *workerThread = qobject_cast<TcpSocketWorkerThread *>(thread()))
            workerThread->sharedMessageBatchReceiver()->removeHoldingWorker(this);
    }
    if (isQueued) {
        // The client could take none of it while it waited: its time for it, and its share of the limit, start now.
        if (wasCaughtUp) {
            m_excusedBytes += released;
            if (m_stalledOutputTimer->isActive() && hadNothingQueued)
                restartStalledOutputTimer();
            m_sinceSignOfLife.start();
        }
        onOutputQueued();
    }
    // The input waited for the page's answer (or a newcomer's refusal) to be weighed; below the pause mark it goes
    // on, on a turn of its own.
    const bool isRefusalWeighed = wasRefusalAwaited && m_uncountedHeld == 0;
    if ((isPageAnswerTaken || isRefusalWeighed) && isOpen() && !m_isOutputBacklogged)
        QMetaObject::invokeMethod(this, &TcpSocketWorker::processInput, Qt::QueuedConnection);
}

void TcpSocketWorker::onOutputQueued()
{
    // The socket takes every write into its own buffer, so a client that stops reading is seen only by
    // counting that buffer too; such a connection is given up rather than left to grow without bound.
    // Only what the client could have taken counts against the limit: not what waits behind a message still being
    // encoded (an answer's place), nor, once that goes, what waited, until the client has taken it. A client that
    // reads is not cut off for a page's wait, however much came meanwhile.
    const qint64 pending = pendingOutBytes();
    if (m_output.pendingBytes() - m_excusedBytes > m_limits.outBufferLimit) {
        qCritical() << "Unable to send networkMessage to client because m_outBuffer is full. Aborting; peer:"
                    << m_trafficStatistics.peerAddress();
        abortConnection();
        return;
    }
    // Nothing more is read from a client that does not take what it asked for. A camera's snapshots waiting to be
    // replaced by newer ones, and room mates' pictures, are not its asking: they keep no client's requests unread.
    if (askedBytes() > m_limits.inputPauseOutBytes)
        m_isOutputBacklogged = true;
    // Whether the client is judged by what it takes is settled at the flush, once the socket has taken what it could.
    m_lastPendingOutBytes = pending;
    scheduleFlush();
}

void TcpSocketWorker::restartStalledOutputTimer()
{
    m_takenAtStalledOutputStart = takenBytes();
    m_takenAtStalledOutputLook = m_takenAtStalledOutputStart;
    m_sinceStalledOutputStart.start();
    m_stalledOutputTimer->start(m_limits.stalledOutputTimeoutMsec);
}

qint64 TcpSocketWorker::takenBytes() const
{
    // What the socket and the system still hold was given, not taken. The system's send queue takes a backlog at
    // once, seconds of a slow client's reading: counted as taken, it would hide a client that has stopped, and
    // while it drains nothing more is given, so a client that reads would look stalled. (The system's bytes are
    // encrypted and the rest plain: the figure is a measure of progress, not an exact count.)
    int systemBytes = 0;
    const qintptr descriptor = m_socket->socketDescriptor();
    if (descriptor < 0 || ::ioctl(static_cast<int>(descriptor), SIOCOUTQ, &systemBytes) != 0)
        systemBytes = 0;
    return m_givenBytes - (m_output.pendingBytes() - m_output.queuedBytes()) - systemBytes;
}

void TcpSocketWorker::onFeedTurn()
{
    m_isFeedPosted = false;
    if (isOpen())
        onOutputWritten();
}

void TcpSocketWorker::onOutputBudgetPause()
{
    const qint64 pending = pendingOutBytes();
    if (!isOpen() || m_isPausedForBudget || pending < m_limits.inputResumeOutBytes)
        return;
    if (PeerLogLimiter::instance().admit(m_peerText, kClosingLines))
        qWarning() << "The output held for all clients," << OutputBudget::held() << "bytes, passes its bound of"
                   << OutputBudget::limit() << "; not reading a client that has" << pending
                   << "bytes of queued output; peer:" << m_trafficStatistics.peerAddress();
    m_isPausedForBudget = true;
    m_isOutputBacklogged = true;
    // Its time to take its output down to the resume mark starts now.
    restartStalledOutputTimer();
}

void TcpSocketWorker::onOutputWritten()
{
    // The socket has taken bytes: the next slice goes in, or a few while the thread's turn has not given its share.
    auto *workerThread = qobject_cast<TcpSocketWorkerThread *>(thread());
    const bool isTurnSpent = workerThread != nullptr && workerThread->isTurnFeedSpent();
    const bool wasTakingPictures = m_output.bulkBytes() > 0;
    const qint64 given =
        m_output.feed(SocketOutputQueue::SliceSize, isTurnSpent ? 1 : SocketOutputQueue::SlicesPerFeed);
    if (given < 0) {
        qCritical() << "QTcpSocket write error; peer:" << m_trafficStatistics.peerAddress();
        abortConnection();
        return;
    }
    if (workerThread != nullptr)
        workerThread->addFedBytes(given);
    m_givenBytes += given;
    m_trafficStatistics.addSentBytes(static_cast<quint64>(given));
    // A socket that took the slice at once gets the next one on a later turn, after the thread's other events.
    if (!m_isFeedPosted && m_output.canTakeMore()) {
        m_isFeedPosted = true;
        QMetaObject::invokeMethod(this, &TcpSocketWorker::onFeedTurn, Qt::QueuedConnection);
    }
    m_excusedBytes = std::min(m_excusedBytes, m_output.pendingBytes());
    // What the socket could not take at once waits for the client: from now on it is judged by what it takes of it,
    // however much waits. Output taken whole at once, as nearly every delivery is, starts no judgement: a timer and
    // a look at the system's queue for each would cost every delivery more than writing it.
    if (isOutputWaiting() && !m_stalledOutputTimer->isActive())
        restartStalledOutputTimer();
    if (!m_isOutputBacklogged && !m_stalledOutputTimer->isActive())
        return;
    const qint64 pending = pendingOutBytes();
    if (!isOutputWaiting() && !m_isPausedForBudget)
        m_stalledOutputTimer->stop();
    // A client whose input waits, or that takes megabytes of pictures for minutes, shows it is alive by taking its
    // output; one that takes nothing goes at the ping time-out, as a silent one does.
    if ((m_isOutputBacklogged || wasTakingPictures) && (given > 0 || pending < m_lastPendingOutBytes)) {
        m_sinceSignOfLife.start();
        m_pingTimer->start(pingLookMsec());
    }
    m_lastPendingOutBytes = pending;
    // One paused for the process's bound weighs its pictures too: they are what it holds of the bound.
    if (m_isOutputBacklogged
        && (m_isPausedForBudget ? backlogBytes() : askedBytes()) < m_limits.inputResumeOutBytes) {
        m_isOutputBacklogged = false;
        m_isPausedForBudget = false;
        m_stalledOutputTimer->stop();
        // Not from inside the socket's signal: the input is read on a turn of its own.
        QMetaObject::invokeMethod(this, &TcpSocketWorker::processInput, Qt::QueuedConnection);
    }
}

void TcpSocketWorker::scheduleFlush()
{
    if (m_scheduledFlushSlot >= 0)
        return;
    auto *workerThread = qobject_cast<TcpSocketWorkerThread *>(thread());
    m_scheduledFlushSlot = workerThread != nullptr ? workerThread->scheduleFlush(this) : -1;
    if (m_scheduledFlushSlot < 0)
        flushOutput();
}

void TcpSocketWorker::writeScheduledFrames()
{
    m_scheduledFlushSlot = -1;
    flushOutput();
}

void TcpSocketWorker::flushOutput()
{
    // What the system takes at once may already end a backlog; the rest goes in as the socket drains.
    if (isOpen())
        onOutputWritten();
}

void TcpSocketWorker::onPingTimeout()
{
    // Its time-outs fall due in one tick of the thread's timers: one that closed the connection leaves the others
    // nothing to do, though they fire (a timer stopped by an earlier handler of the tick still fires).
    if (!isOpen())
        return;
    // A client that has taken all it could while the rest waits on us is not silent.
    if (isWaitingOnServer())
        m_sinceSignOfLife.start();
    // One whose input waits for its output, or that takes pictures for minutes, shows it is alive by taking its
    // output, whatever it says meanwhile: its pings wait unread, and the system may not ask us for more of its output
    // for a minute, since it holds what a slow reader takes in that time. So what it has taken is looked at too, a
    // look every quarter of the time-out, and any of it taken since the last look counts (a client that stops reading
    // is still closed within a quarter more than the time-out).
    const bool isJudgedByWhatItTakes = m_isOutputBacklogged || m_output.bulkBytes() > 0;
    if (isJudgedByWhatItTakes) {
        const qint64 taken = takenBytes();
        if (taken > m_takenAtPingLook) {
            m_takenAtPingLook = taken;
            m_sinceSignOfLife.start();
        }
    }
    const qint64 sinceSignOfLife = m_sinceSignOfLife.elapsed();
    if (sinceSignOfLife < m_limits.pingTimeoutMsec) {
        const qint64 rest = m_limits.pingTimeoutMsec - sinceSignOfLife;
        m_pingTimer->start(isJudgedByWhatItTakes ? std::min(rest, pingLookMsec()) : rest);
        return;
    }
    qDebug() << "Ping timeout; timeout:" << sinceSignOfLife << ", peer:" << m_trafficStatistics.peerAddress();
    abortConnection();
}

void TcpSocketWorker::onStalledOutputTimeout()
{
    if (!isOpen())
        return;
    const qint64 pending = pendingOutBytes();
    if (m_isPausedForBudget ? pending <= m_limits.inputResumeOutBytes : !isOutputWaiting())
        return;
    // A client is stalled by what it takes, not by what waits: one that has taken a kilobyte a second since its
    // output began to wait is reading, at its own pace, however much more came for it. One paused for the process's
    // bound is judged so too: it asks for nothing more while it takes what it asked for, and only one that takes less
    // is closed for it. It is judged over that whole time, with what its own buffers may hold to spare: they take our
    // output in steps, so what it took in one look's time says little. One ahead of the pace is judged afresh from
    // now, with nothing saved up; one that took nothing at all since the last look has stopped.
    const qint64 taken = takenBytes();
    const qint64 takenSinceStart = taken - m_takenAtStalledOutputStart;
    const qint64 due = m_sinceStalledOutputStart.elapsed() * m_limits.steadyPaceBytesPerSecond / 1000;
    if (takenSinceStart >= std::max<qint64>(1, due)) {
        restartStalledOutputTimer();
        return;
    }
    if (taken > m_takenAtStalledOutputLook && takenSinceStart >= due - TakenBytesMargin) {
        m_takenAtStalledOutputLook = taken;
        m_stalledOutputTimer->start(m_limits.stalledOutputTimeoutMsec);
        return;
    }
    // Held behind a message still being encoded, the output is not the client's to take yet.
    if (isWaitingOnServer()) {
        restartStalledOutputTimer();
        return;
    }
    if (PeerLogLimiter::instance().admit(m_peerText, kClosingLines))
        qWarning() << "The client has not taken" << pending << "bytes of queued output for"
                   << m_limits.stalledOutputTimeoutMsec << "ms; closing; peer:" << m_trafficStatistics.peerAddress();
    abortConnection();
}

void TcpSocketWorker::onLoginTimeout()
{
    if (!isOpen())
        return;
    if (m_isLoggedIn.load(std::memory_order_acquire))
        return;
    if (PeerLogLimiter::instance().admit(m_peerText, kClosingLines))
        qWarning() << "The connection has not logged in within" << m_limits.loginTimeoutMsec
                   << "ms; closing; peer:" << m_trafficStatistics.peerAddress();
    abortConnection();
}

void TcpSocketWorker::onFrameCompletionTimeout()
{
    if (!isOpen())
        return;
    if (isInputPaused() || m_inBuffer.isEmpty())
        return;
    if (PeerLogLimiter::instance().admit(m_peerText, kClosingLines))
        qWarning() << "A frame has not completed within" << m_limits.frameCompletionTimeoutMsec
                   << "ms of its first byte;" << m_inBuffer.size()
                   << "bytes held; closing; peer:" << m_trafficStatistics.peerAddress();
    abortConnection();
}

void TcpSocketWorker::onSocketDisconnectedFromHost()
{
    qDebug() << "Disconnected From Host; peer:" << m_trafficStatistics.peerAddress();
    emit disconnectedFromHost();
}

} // namespace tcp_connection_impl

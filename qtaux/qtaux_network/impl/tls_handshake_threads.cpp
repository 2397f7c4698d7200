#include "tls_handshake_threads.h"

#include "peer_log_limiter.h"
#include "shared_tls_context.h"
#include "socket_thread_links.h"
#include "tcp_socket_protocol_resolver.h"
#include "thread_priority.h"
#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHostAddress>
#include <QMetaObject>
#include <QSslSocket>
#include <QThread>

#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace qtaux_network_impl {

namespace {

const QEvent::Type kHandOverEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kResolvedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The kind of log line, for PeerLogLimiter, of a handshake that failed.
constexpr const char *kFailedHandshakeLines = "tls handshake";

// The handshakes that failed since the start, on every handshake thread.
std::atomic<quint64> failedHandshakes {0};

// A handshake that failed is counted and told, through the peer limiter: a server whose certificate no client
// can use says so at once, and a peer that sends garbage costs a few lines a minute. A peer that only leaves is no
// failure of the handshake.
void tellFailedHandshake(QSslSocket *socket, QAbstractSocket::SocketError error)
{
    if (socket->isEncrypted()
        || (error != QAbstractSocket::SslHandshakeFailedError && error != QAbstractSocket::SslInternalError
            && error != QAbstractSocket::SslInvalidUserDataError))
        return;
    const quint64 failed = failedHandshakes.fetch_add(1, std::memory_order_relaxed) + 1;
    const QString peer = socket->peerAddress().toString();
    if (PeerLogLimiter::instance().admit(peer, kFailedHandshakeLines)) {
        qWarning().noquote() << QStringLiteral("The TLS handshake with %1 failed: %2 (handshakes failed since the "
                                               "start: %3).")
                                    .arg(peer, socket->errorString())
                                    .arg(failed);
    }
}

// The thread of a handshaker, which ends it: the handshaker, its resolvers and the sockets still waiting for it go
// on the thread they live on.
class HandshakeThread : public QThread
{
public:
    explicit HandshakeThread(TlsHandshaker *handshaker)
        : m_handshaker(handshaker)
    {
        setObjectName(QStringLiteral("TlsHandshakeThread"));
    }

protected:
    void run() override
    {
        ThreadPriority::lowerCurrentThread();
        exec();
        delete m_handshaker;
        TsanAnnotations::release(this);
        // The handshakes leave per-thread state in OpenSSL; free it now rather than in the library's thread-exit
        // hook, which runs after wait() has returned and may meet the library already cleaned up at process exit.
        OPENSSL_thread_stop();
    }

private:
    TlsHandshaker *m_handshaker;
};

// Lives on the listener's thread and hands the resolved sockets to the listener.
class ResolvedReceiver : public QObject
{
public:
    explicit ResolvedReceiver(std::function<void(QTcpSocket *, TcpSocketProtocol)> resolved)
        : m_resolved(std::move(resolved))
    {
    }

    bool event(QEvent *event) override
    {
        TsanAnnotations::acquire(event); // a hand-over is made on a handshake thread: before anything of it is read
        if (event->type() != kResolvedEvent)
            return QObject::event(event);
        auto *resolved = static_cast<SocketHandOver *>(event);
        QTcpSocket *socket = resolved->takeSocket();
        if (socket != nullptr)
            m_resolved(socket, resolved->protocol());
        return true;
    }

private:
    std::function<void(QTcpSocket *, TcpSocketProtocol)> m_resolved;
};

} // namespace

SocketHandOver::SocketHandOver(QEvent::Type type, QTcpSocket *socket, TcpSocketProtocol protocol,
                               qint64 timeoutMsec)
    : QEvent(type)
    , m_socket(socket)
    , m_protocol(protocol)
    , m_timeoutMsec(timeoutMsec)
{
    // Nothing of the giving thread hears the socket any more, and no thread runs anything of it from here until a
    // thread takes it: its notifiers are switched off (they come back, with the events posted to it, on the thread
    // that takes it).
    SocketThreadLinks::cutBeforeHandOver(m_socket);
    m_socket->moveToThread(nullptr);
}

SocketHandOver::~SocketHandOver()
{
    if (QTcpSocket *socket = takeSocket()) {
        socket->abort();
        delete socket;
    }
}

void SocketHandOver::post(QObject *receiver, SocketHandOver *event)
{
    // Everything the giving thread did with the socket is ordered before the receiver's use of it.
    TsanAnnotations::release(event);
    QCoreApplication::postEvent(receiver, event);
}

QTcpSocket *SocketHandOver::takeSocket()
{
    QTcpSocket *socket = takeDetachedSocket();
    if (socket != nullptr)
        adopt(socket);
    return socket;
}

QTcpSocket *SocketHandOver::takeDetachedSocket()
{
    if (m_socket == nullptr)
        return nullptr;
    TsanAnnotations::acquire(this); // also when it is deleted undelivered
    return std::exchange(m_socket, nullptr);
}

void SocketHandOver::adopt(QTcpSocket *socket)
{
    // A socket that belongs to no thread may be taken by any.
    socket->moveToThread(QThread::currentThread());
}

TlsHandshaker::TlsHandshaker(QObject *returnTo)
    : m_returnTo(returnTo)
    , m_tlsContext(std::make_unique<SharedTlsContext>())
{
}

TlsHandshaker::~TlsHandshaker()
{
    // The handshakes in progress end with their resolvers, children of this object; the waiting ones here.
    for (const Waiting &waiting : m_waiting) {
        SocketHandOver::adopt(waiting.socket);
        waiting.socket->abort();
        delete waiting.socket;
    }
}

bool TlsHandshaker::event(QEvent *event)
{
    TsanAnnotations::acquire(event); // a hand-over is made on the listener's thread: before anything of it is read
    if (event->type() != kHandOverEvent)
        return QObject::event(event);
    auto *handOver = static_cast<SocketHandOver *>(event);
    if (QTcpSocket *socket = handOver->takeDetachedSocket()) {
        m_waiting.push_back(Waiting{socket, handOver->timeoutMsec()});
        if (!std::exchange(m_isStartQueued, true))
            QMetaObject::invokeMethod(this, &TlsHandshaker::startWaitingHandshakes, Qt::QueuedConnection);
    }
    return true;
}

void TlsHandshaker::startWaitingHandshakes()
{
    m_isStartQueued = false;
    for (int started = 0; started < MaxHandshakesStartedPerTurn && !m_waiting.empty(); ++started) {
        const Waiting next = m_waiting.front();
        m_waiting.pop_front();
        SocketHandOver::adopt(next.socket);
        start(next.socket, next.timeoutMsec);
    }
    // The next few in a later turn, after what the sockets in progress have received meanwhile.
    if (!m_waiting.empty() && !std::exchange(m_isStartQueued, true))
        QMetaObject::invokeMethod(this, &TlsHandshaker::startWaitingHandshakes, Qt::QueuedConnection);
}

void TlsHandshaker::start(QTcpSocket *socket, qint64 timeoutMsec)
{
    auto *sslSocket = static_cast<QSslSocket *>(socket);
    // Before the encryption starts: a ClientHello already received may fail inside startServerEncryption. The link
    // is cut once the protocol inside TLS is known, before the socket leaves this thread.
    connect(sslSocket, &QAbstractSocket::errorOccurred, this,
            [sslSocket](QAbstractSocket::SocketError error) { tellFailedHandshake(sslSocket, error); });
    m_tlsContext->lendTo(sslSocket);
    sslSocket->startServerEncryption();
    m_tlsContext->keepFrom(sslSocket);
    // The handshake and the first bytes inside TLS get what is left of the connection's one limit; the resolver
    // closes the socket when it runs out or the peer leaves.
    auto *resolver = new TcpSocketProtocolResolver(socket, this, timeoutMsec);
    connect(resolver, &TcpSocketProtocolResolver::resolved, this, &TlsHandshaker::onResolved);
}

void TlsHandshaker::onResolved()
{
    auto *resolver = qobject_cast<TcpSocketProtocolResolver *>(sender());
    if (resolver == nullptr)
        return;
    QTcpSocket *socket = resolver->takeSocket();
    const TcpSocketProtocol protocol = resolver->protocol();
    resolver->deleteLater();
    if (socket == nullptr)
        return;
    socket->disconnect(this);
    SocketHandOver::post(m_returnTo, new SocketHandOver(kResolvedEvent, socket, protocol, 0));
}

TlsHandshakeThreads::TlsHandshakeThreads(std::function<void(QTcpSocket *, TcpSocketProtocol)> resolved)
    : m_receiver(std::make_unique<ResolvedReceiver>(std::move(resolved)))
{
    // As many as the process has cores for (a pinned process has fewer than the machine), and a few at most: the
    // handshakes share the cores with everything else the server does.
    const int count = std::clamp(QThread::idealThreadCount(), 1, 4);
    for (int i = 0; i < count; ++i) {
        auto *handshaker = new TlsHandshaker(m_receiver.get());
        auto *thread = new HandshakeThread(handshaker);
        handshaker->moveToThread(thread);
        thread->start();
        m_threads.append(thread);
        m_handshakers.append(handshaker);
    }
}

TlsHandshakeThreads::~TlsHandshakeThreads()
{
    for (QThread *thread : std::as_const(m_threads))
        thread->quit();
    for (QThread *thread : std::as_const(m_threads)) {
        thread->wait();
        TsanAnnotations::acquire(thread);
    }
    // The threads have ended their handshakers; the resolved sockets not yet delivered go with the receiver.
    qDeleteAll(m_threads);
    m_receiver.reset();
}

void TlsHandshakeThreads::handOver(QSslSocket *socket, qint64 timeoutMsec)
{
    // A peer's connections meet the same thread, whose TLS context holds the peer's sessions: a browser's second
    // connection resumes the session of its first.
    const size_t index = qHash(socket->peerAddress()) % static_cast<size_t>(m_handshakers.size());
    SocketHandOver::post(m_handshakers.at(static_cast<qsizetype>(index)),
                         new SocketHandOver(kHandOverEvent, socket, TcpSocketProtocol::Tls, timeoutMsec));
}

} // namespace qtaux_network_impl

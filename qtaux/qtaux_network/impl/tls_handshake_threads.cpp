#include "tls_handshake_threads.h"

#include "shared_tls_context.h"
#include "tcp_socket_protocol_resolver.h"
#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHostAddress>
#include <QSslSocket>
#include <QThread>

#include <algorithm>
#include <utility>

namespace qtaux_network_impl {

namespace {

const QEvent::Type kHandOverEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kResolvedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// A socket on its way to another thread. The receiving side takes it; an event deleted undelivered (its receiver
// went first) closes it. Made on one thread, read and deleted on the other: the sanitizer is told so.
class SocketEvent : public QEvent
{
public:
    SocketEvent(QEvent::Type type, QTcpSocket *socket, TcpSocketProtocol protocol, qint64 timeoutMsec)
        : QEvent(type)
        , m_socket(socket)
        , m_protocol(protocol)
        , m_timeoutMsec(timeoutMsec)
    {
    }
    ~SocketEvent() override
    {
        TsanAnnotations::acquire(this);
        delete m_socket;
    }

    QTcpSocket *takeSocket() { return std::exchange(m_socket, nullptr); }
    TcpSocketProtocol protocol() const { return m_protocol; }
    qint64 timeoutMsec() const { return m_timeoutMsec; }

    // Posts it to the receiver's thread; the socket lives there already.
    static void post(QObject *receiver, SocketEvent *event)
    {
        TsanAnnotations::release(event);
        QCoreApplication::postEvent(receiver, event);
    }

private:
    QTcpSocket *m_socket;
    TcpSocketProtocol m_protocol;
    qint64 m_timeoutMsec;
};

// The thread of a handshaker: an event loop whose end the sanitizer sees.
class HandshakeThread : public QThread
{
public:
    HandshakeThread() { setObjectName(QStringLiteral("TlsHandshakeThread")); }

protected:
    void run() override
    {
        exec();
        TsanAnnotations::release(this);
    }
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
        TsanAnnotations::acquire(event); // before anything of it is read: made on a handshake thread
        if (event->type() != kResolvedEvent)
            return QObject::event(event);
        auto *resolved = static_cast<SocketEvent *>(event);
        m_resolved(resolved->takeSocket(), resolved->protocol());
        return true;
    }

private:
    std::function<void(QTcpSocket *, TcpSocketProtocol)> m_resolved;
};

} // namespace

TlsHandshaker::TlsHandshaker(QObject *returnTo)
    : m_returnTo(returnTo)
    , m_tlsContext(std::make_unique<SharedTlsContext>())
{
}

TlsHandshaker::~TlsHandshaker() = default;

bool TlsHandshaker::event(QEvent *event)
{
    TsanAnnotations::acquire(event); // before anything of it is read: made on the listener's thread
    if (event->type() != kHandOverEvent)
        return QObject::event(event);
    auto *handOver = static_cast<SocketEvent *>(event);
    auto *socket = static_cast<QSslSocket *>(handOver->takeSocket());
    // Contexts are kept per thread: a TLS context is not shared between threads.
    m_tlsContext->lendTo(socket);
    socket->startServerEncryption();
    m_tlsContext->keepFrom(socket);
    // The handshake and the first bytes inside TLS get what is left of the connection's one limit; the resolver
    // closes the socket when it runs out or the peer leaves.
    auto *resolver = new TcpSocketProtocolResolver(socket, this, handOver->timeoutMsec());
    connect(resolver, &TcpSocketProtocolResolver::resolved, this, &TlsHandshaker::onResolved);
    return true;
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
    socket->moveToThread(m_returnTo->thread());
    SocketEvent::post(m_returnTo, new SocketEvent(kResolvedEvent, socket, protocol, 0));
}

TlsHandshakeThreads::TlsHandshakeThreads(std::function<void(QTcpSocket *, TcpSocketProtocol)> resolved)
    : m_receiver(std::make_unique<ResolvedReceiver>(std::move(resolved)))
{
    const int count = std::clamp(QThread::idealThreadCount(), 1, 4);
    for (int i = 0; i < count; ++i) {
        auto *thread = new HandshakeThread;
        auto *handshaker = new TlsHandshaker(m_receiver.get());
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
    // Nothing runs on the threads any more: their handshakers go with the resolvers and sockets they hold and the
    // sockets still waiting for them, then the receiver with the resolved sockets not yet delivered.
    qDeleteAll(m_handshakers);
    qDeleteAll(m_threads);
    m_receiver.reset();
}

void TlsHandshakeThreads::handOver(QSslSocket *socket, qint64 timeoutMsec)
{
    // A peer's connections meet the same thread, whose TLS context holds the peer's sessions: a browser's second
    // connection resumes the session of its first.
    const size_t index = qHash(socket->peerAddress()) % static_cast<size_t>(m_handshakers.size());
    TlsHandshaker *handshaker = m_handshakers.at(static_cast<qsizetype>(index));
    socket->moveToThread(handshaker->thread());
    SocketEvent::post(handshaker, new SocketEvent(kHandOverEvent, socket, TcpSocketProtocol::Tls, timeoutMsec));
}

} // namespace qtaux_network_impl

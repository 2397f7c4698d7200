#include "tcp_listener.h"

#include "flat_set.h"
#include "impl/server_tls_ciphers.h"
#include "impl/socket_buffer_release.h"
#include "impl/tls_handshake_threads.h"
#include "ipv4_util.h"
#include "peer_log_limiter.h"
#include "socket_thread_check.h"
#include "ssl_socket_logger.h"
#include "tcp_connection_tracker.h"
#include "tcp_socket_protocol_resolver.h"

#include <QDebug>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace {

const FlatSet<quint32> &blockedPeers()
{
    // Built once, on first use; read-only afterwards.
    static const FlatSet<quint32> blocked = [] {
        static const char *const kBlockedAddresses[] = {"192.0.2.66", "198.51.100.66"};
        QList<quint32> values;
        for (const char *text : kBlockedAddresses)
            values.append(Ipv4Util::fromString(QString::fromLatin1(text)).value());
        return FlatSet<quint32>(values);
    }();
    return blocked;
}

quint32 ipv4Value(const QHostAddress &address)
{
    bool ok = false;
    const quint32 value = address.toIPv4Address(&ok);
    return ok ? value : 0;
}

// The kind of log line, for PeerLogLimiter, of a connection refused for the protocol its first bytes speak.
constexpr const char *kRefusedProtocolLines = "refused protocol";

QString peerText(const QTcpSocket *socket)
{
    return socket != nullptr ? socket->peerAddress().toString() : QString();
}

// Closes the descriptor at once: a flood of refused connections must not wait for the event loop to give theirs
// back.
void refuse(QSslSocket *socket)
{
    socket->abort();
    socket->deleteLater();
}

constexpr qint64 kStopLineIntervalMsec = 60000;

constexpr int kListenBacklog = 4096;

} // namespace

TcpListener::TcpListener(const HostPort &hostPort, const QSslCertificate &certificate, const QSslKey &privateKey,
                         QObject *parent)
    : QTcpServer(parent)
    , m_certificate(certificate)
    , m_privateKey(privateKey)
    , m_protocolResolveTimeoutMsec(TcpSocketProtocolResolver::DefaultTimeoutMsec)
    , m_acceptRetryTimer(new QTimer(this))
{
    m_acceptRetryTimer->setInterval(AcceptRetryMsec);
    connect(m_acceptRetryTimer, &QTimer::timeout, this, &TcpListener::tryToResumeAccepting);
    // QTcpServer's own accepting stays off even if its notifier comes back: it may keep no pending connection.
    setMaxPendingConnections(0);
    setConnectionTracker(new TcpConnectionTracker(this));
    // The handshake threads start with the listener, not with its first TLS connection: a process does not
    // start threads later than it must.
    if (!m_certificate.isNull() && !m_privateKey.isNull()) {
        m_handshakeThreads = std::make_unique<qtaux_network_impl::TlsHandshakeThreads>(
            [this](QTcpSocket *resolved, TcpSocketProtocol inside) { dispatch(resolved, inside, 0); });
    }
    qDebug().noquote() << "Preparing TcpListener, address: " + hostPort.toAddressString() + "...";
    const QHostAddress address(hostPort.host());
    // A host that is no IP address makes a null address, on which the socket would listen on every interface:
    // never what was asked for.
    if (address.isNull()) {
        m_listenError = QStringLiteral("\"%1\" is not an IP address").arg(hostPort.host());
    } else if (listen(address, hostPort.port())) {
        qDebug().noquote() << "TcpListener is waiting for incoming connections, address: "
                + HostPort(serverAddress().toString(), serverPort()).toAddressString() + "...";
        return;
    } else {
        m_listenError = errorString();
    }
    qCritical().noquote() << "Error in TcpListener, address: " + hostPort.toAddressString()
            + ", error: " + m_listenError;
}

TcpListener::~TcpListener()
{
    close();
}

void TcpListener::setConnectionTracker(TcpConnectionTracker *tracker)
{
    if (tracker == nullptr || tracker == m_tracker)
        return;
    if (m_tracker != nullptr) {
        disconnect(m_tracker, nullptr, this, nullptr);
        if (m_tracker->parent() == this)
            delete m_tracker;
    }
    m_tracker = tracker;
    connect(m_tracker, &TcpConnectionTracker::connectionEnded, this, &TcpListener::tryToResumeAccepting);
}

bool TcpListener::isBlockedPeer(const QHostAddress &address)
{
    return blockedPeers().contains(ipv4Value(address));
}

void TcpListener::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QSslSocket();
    SocketThreadCheck::watch(socket);
    new SslSocketLogger(socket);
    if (!socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        qCritical() << "Failed to call QSslSocket::setSocketDescriptor(), socket descriptor: " << socketDescriptor;
        // The socket did not take the descriptor: it is closed here, or it would stay open for good.
        ::close(int(socketDescriptor));
        socket->deleteLater();
        return;
    }
    // Thousands of connections sit idle at a time: their drained buffers are not kept for them.
    qtaux_network_impl::releaseDrainedBuffers(socket);
    const quint32 peer = ipv4Value(socket->peerAddress());
    if (blockedPeers().contains(peer)) {
        qDebug() << "Blocked:" << Ipv4Util::toString(peer);
        socket->deleteLater();
        return;
    }
    switch (m_tracker->admit(socket, socketDescriptor)) {
    case TcpConnectionTracker::Admission::Admitted:
        break;
    case TcpConnectionTracker::Admission::NoRoom:
        refuse(socket);
        stopAccepting(QStringLiteral("no room for another connection"));
        return;
    }
    onIncomingConnection(socket, m_protocolResolveTimeoutMsec);
}

bool TcpListener::listen(const QHostAddress &address, quint16 port)
{
    // A storm of clients (all reconnecting after a network blip or a restart) connects faster than one turn of the
    // loop accepts: the system's queue of finished connections must hold them, or the system drops their
    // handshakes and they wait for its retries. The system caps the size at its own maximum (somaxconn).
    setListenBacklogSize(kListenBacklog);
    if (!QTcpServer::listen(address, port))
        return false;
    watchListeningSocket();
    return true;
}

void TcpListener::close()
{
    // The notifier goes before the descriptor it watches, whose number the system may give to another socket.
    delete m_acceptNotifier;
    m_acceptNotifier = nullptr;
    QTcpServer::close();
}

void TcpListener::watchListeningSocket()
{
    // QTcpServer's notifier leaves first: a dispatcher may keep only one read notifier per descriptor.
    pauseAccepting();
    delete m_acceptNotifier;
    m_acceptNotifier = new QSocketNotifier(socketDescriptor(), QSocketNotifier::Read, this);
    m_acceptNotifier->setEnabled(!m_acceptingStopped);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &TcpListener::acceptWaitingConnections);
}

void TcpListener::acceptWaitingConnections()
{
    if (m_acceptNotifier == nullptr || !isListening() || m_acceptNotifier->socket() != socketDescriptor())
        return;
    const int listening = int(socketDescriptor());
    // A few of the connections waiting now: a storm of thousands (every client reconnecting after a restart) is
    // taken over many turns, with the loop's other work in between. The notifier fires again while any waits.
    for (int accepted = 0; accepted < AcceptsPerTurn && !m_acceptingStopped;) {
        const int descriptor = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor >= 0) {
            ++accepted;
            incomingConnection(descriptor);
            continue;
        }
        switch (errno) {
        case EAGAIN:
#if EAGAIN != EWOULDBLOCK
        case EWOULDBLOCK:
#endif
            return;
        // The waiting connection failed (the system hands over its network errors here): the next one may not.
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
        case ENOPROTOOPT:
        case ENETDOWN:
        case ENETUNREACH:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENONET:
        case EOPNOTSUPP:
            continue;
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM: {
            const int error = errno;
            // The descriptors went elsewhere (files, pipes, sockets of other parts): connections that have not
            // logged in make room for what needs a descriptor.
            m_tracker->makeRoom();
            stopAccepting(QStringLiteral("the system has no descriptor for another connection (%1)")
                              .arg(QString::fromLocal8Bit(std::strerror(error))));
            return;
        }
        default:
            stopAccepting(QStringLiteral("accepting failed (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
            return;
        }
    }
}

void TcpListener::stopAccepting(const QString &reason)
{
    if (m_acceptNotifier != nullptr)
        m_acceptNotifier->setEnabled(false);
    if (!m_acceptingStopped) {
        m_acceptingStopped = true;
        m_acceptRetryTimer->start();
        m_stopLineWritten = !m_sinceStopLine.isValid() || m_sinceStopLine.elapsed() >= kStopLineIntervalMsec;
        if (m_stopLineWritten) {
            m_sinceStopLine.start();
            qWarning().noquote() << QStringLiteral("The listener stops accepting connections: %1; %2 connections, "
                                                   "%3 descriptors free of %4. It accepts again when room is free.")
                                        .arg(reason)
                                        .arg(m_tracker->connectionCount())
                                        .arg(std::max(m_tracker->freeDescriptors(), 0))
                                        .arg(m_tracker->descriptorLimit());
        }
    }
}

void TcpListener::tryToResumeAccepting()
{
    if (!m_acceptingStopped || !m_tracker->hasRoom())
        return;
    m_acceptingStopped = false;
    m_acceptRetryTimer->stop();
    if (m_acceptNotifier != nullptr)
        m_acceptNotifier->setEnabled(true);
    if (m_stopLineWritten)
        qInfo() << "The listener accepts connections again.";
}

void TcpListener::onIncomingConnection(QSslSocket *qSslSocket, qint64 timeoutMsec)
{
    auto *resolver = new TcpSocketProtocolResolver(qSslSocket, this, timeoutMsec);
    connect(resolver, &TcpSocketProtocolResolver::resolved, this, &TcpListener::onIncomingConnectionProtocolResolved);
}

void TcpListener::onIncomingConnectionProtocolResolved()
{
    auto *resolver = qobject_cast<TcpSocketProtocolResolver *>(sender());
    if (resolver == nullptr)
        return;
    QTcpSocket *socket = resolver->takeSocket();
    resolver->deleteLater();
    if (socket == nullptr)
        return;
    dispatch(socket, resolver->protocol(), resolver->remainingTime());
}

void TcpListener::dispatch(QTcpSocket *socket, TcpSocketProtocol protocol, qint64 remainingMsec)
{
    auto *sslSocket = qobject_cast<QSslSocket *>(socket);
    const bool encrypted = sslSocket != nullptr && sslSocket->isEncrypted();
    // A peer that has spoken is closed to make room only after those that sit silent: a flood of silent
    // connections from its address, reopened as they are closed, can catch a newcomer only in the few turns of
    // accepting before its first bytes are read, far fewer than the places the address has.
    if (protocol != TcpSocketProtocol::Undetermined && protocol != TcpSocketProtocol::Unknown)
        TrackedConnection::of(socket).markSpoken();

    switch (protocol) {
    case TcpSocketProtocol::DataFrame:
        if (encrypted) {
            emit newDataFrameConnection(socket);
        } else {
            if (PeerLogLimiter::instance().admit(peerText(socket), kRefusedProtocolLines))
                qCritical() << "DataFrame protocol on non-encrypted socket is not supported " << peerText(socket);
            socket->deleteLater();
        }
        return;
    case TcpSocketProtocol::Http:
        emit newHttpConnection(socket);
        return;
    case TcpSocketProtocol::WebSocket:
        emit newWebSocketConnection(socket);
        return;
    case TcpSocketProtocol::Tls:
        if (encrypted || sslSocket == nullptr || sslSocket->mode() != QSslSocket::UnencryptedMode) {
            qCritical() << "Trying to initiate SSL-Handshake on already encrypted socket, aborting connection...";
            socket->deleteLater();
        } else if (!m_handshakeThreads) {
            qCritical() << "Failed to initiate SSL-Handshake, m_certificate or/and m_privateKey are NULLs";
            socket->deleteLater();
        } else {
            QSslConfiguration configuration = sslSocket->sslConfiguration();
            configuration.setCiphers(qtaux_network_impl::serverTlsCiphers());
            sslSocket->setSslConfiguration(configuration);
            sslSocket->setPrivateKey(m_privateKey);
            sslSocket->setLocalCertificate(m_certificate);
            // No client certificate is asked for. Asking (Qt's default for a server) makes OpenSSL refuse every
            // resumed session with an internal error, because the shared context has no session id context: a
            // browser's second connection, which resumes the first one's session, would fail its handshake.
            sslSocket->setPeerVerifyMode(QSslSocket::VerifyNone);
            // The handshake and the first bytes inside TLS get what is left of the connection's one limit.
            m_handshakeThreads->handOver(sslSocket, remainingMsec);
        }
        return;
    case TcpSocketProtocol::Undetermined:
    case TcpSocketProtocol::Unknown:
        break;
    }
    // A peer that opens connections only to send garbage must not fill the log.
    if (PeerLogLimiter::instance().admit(peerText(socket), kRefusedProtocolLines))
        qCritical() << "Unknown protocol on " << peerText(socket);
    socket->deleteLater();
}

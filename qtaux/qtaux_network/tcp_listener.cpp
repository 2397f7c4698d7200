#include "tcp_listener.h"

#include "flat_set.h"
#include "impl/shared_tls_context.h"
#include "impl/socket_buffer_release.h"
#include "ipv4_util.h"
#include "ssl_socket_logger.h"
#include "tcp_socket_protocol_resolver.h"

#include <QDebug>
#include <QHostAddress>
#include <QSslSocket>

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

QString peerText(const QTcpSocket *socket)
{
    return socket != nullptr ? socket->peerAddress().toString() : QString();
}

} // namespace

TcpListener::TcpListener(const HostPort &hostPort, const QSslCertificate &certificate, const QSslKey &privateKey,
                         QObject *parent)
    : QTcpServer(parent)
    , m_certificate(certificate)
    , m_privateKey(privateKey)
    , m_protocolResolveTimeoutMsec(TcpSocketProtocolResolver::DefaultTimeoutMsec)
    , m_tlsContext(std::make_unique<qtaux_network_impl::SharedTlsContext>())
{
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

TcpListener::~TcpListener() = default;

bool TcpListener::isBlockedPeer(const QHostAddress &address)
{
    return blockedPeers().contains(ipv4Value(address));
}

void TcpListener::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QSslSocket();
    new SslSocketLogger(socket);
    if (!socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        qCritical() << "Failed to call QSslSocket::setSocketDescriptor(), socket descriptor: " << socketDescriptor;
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
    onIncomingConnection(socket, m_protocolResolveTimeoutMsec);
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
    const TcpSocketProtocol protocol = resolver->protocol();
    if (socket == nullptr)
        return;
    auto *sslSocket = qobject_cast<QSslSocket *>(socket);
    const bool encrypted = sslSocket != nullptr && sslSocket->isEncrypted();

    switch (protocol) {
    case TcpSocketProtocol::DataFrame:
        if (encrypted) {
            emit newDataFrameConnection(socket);
        } else {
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
        } else if (m_certificate.isNull() || m_privateKey.isNull()) {
            qCritical() << "Failed to initiate SSL-Handshake, m_certificate or/and m_privateKey are NULLs";
            socket->deleteLater();
        } else {
            sslSocket->setPrivateKey(m_privateKey);
            sslSocket->setLocalCertificate(m_certificate);
            // No client certificate is asked for. Asking (Qt's default for a server) makes OpenSSL refuse every
            // resumed session with an internal error, because the shared context has no session id context: a
            // browser's second connection, which resumes the first one's session, would fail its handshake.
            sslSocket->setPeerVerifyMode(QSslSocket::VerifyNone);
            m_tlsContext->lendTo(sslSocket);
            sslSocket->startServerEncryption();
            m_tlsContext->keepFrom(sslSocket);
            // The handshake and the first bytes inside TLS get what is left of the connection's one limit.
            onIncomingConnection(sslSocket, resolver->remainingTime());
        }
        return;
    case TcpSocketProtocol::Undetermined:
    case TcpSocketProtocol::Unknown:
        break;
    }
    qCritical() << "Unknown protocol on " << peerText(socket);
    socket->deleteLater();
}

/*
 * Keeps one TLS connection to the control server and carries framed payloads over it in both
 * directions. A start or an elapsed pause leads to renewSocket, which replaces the socket and
 * empties both buffers; a socket error, a disconnect or a failed write leads to
 * reconnectToServerWithDelay, which plans the next renewal. Received bytes gather in m_inBuffer
 * until they form whole frames, and frames to send wait in m_outBuffer until the socket has
 * accepted them. All of it is driven by the event loop.
 */
#include "client_connection.h"

#include "data_frame.h"

#include <QDebug>
#include <QMetaEnum>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTimer>

namespace zuredu_dovado_control_executor_impl {

namespace {

template <typename Enum>
const char *enumName(Enum value)
{
    // valueToKey gives null for a value that the enum does not name; the question mark keeps the
    // log line printable.
    const char *name = QMetaEnum::fromType<Enum>().valueToKey(value);
    return name ? name : "?";
}

} // namespace

ClientConnection::ClientConnection(const HostPort &serverHostPort,
                                   const QList<QSslCertificate> &extraTrustedCertificates, QObject *parent)
    : QObject(parent),
      m_serverHostPort(serverHostPort),
      m_trustedCertificates(QSslConfiguration::systemCaCertificates() + extraTrustedCertificates)
{
}

// The upper bound is raised to the lower one if needed, so the span computed in
// reconnectToServerWithDelay is at least 1: a call with 4 and 2 gives a fixed pause of 4 seconds.
void ClientConnection::setReconnectDelayRange(int minSeconds, int maxSeconds)
{
    m_minReconnectDelaySeconds = minSeconds;
    m_maxReconnectDelaySeconds = qMax(minSeconds, maxSeconds);
}

void ClientConnection::start()
{
    renewSocket();
}

void ClientConnection::stop()
{
    m_isReconnectScheduled = false;
    m_inBuffer.clear();
    disposeOfSocket();
}

void ClientConnection::disposeOfSocket()
{
    if (!m_socket)
        return;
    // Cut the signals before aborting: abort() can emit disconnected, which would otherwise
    // schedule a reconnect for a socket dropped on purpose.
    m_socket->disconnect(this);
    m_socket->abort();
    // Deletion is deferred because this can run inside one of the socket's own signals, for
    // example when a reply sent from a readyRead handler fails to write.
    m_socket->deleteLater();
    m_socket = nullptr;
}

void ClientConnection::renewSocket()
{
    // Cleared first, so that a failure of the new socket can schedule the next attempt.
    m_isReconnectScheduled = false;
    m_inBuffer.clear();
    // Bytes of a frame that the lost socket accepted only in part would reach the control server as garbage.
    m_outBuffer.clear();
    disposeOfSocket();

    // An unusable address will not improve by waiting, so no retry is planned and m_socket stays
    // null.
    if (!m_serverHostPort.isValid()) {
        qCritical() << "Wrong params provided: m_serverHostPort=" << m_serverHostPort.toString();
        return;
    }

    m_socket = new QSslSocket(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QSslConfiguration configuration = m_socket->sslConfiguration();
    // This call replaces the socket's list of authorities, which is why the constructor joined the
    // system's certificates with the extra ones.
    configuration.setCaCertificates(m_trustedCertificates);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket->setSslConfiguration(configuration);

    connect(m_socket, &QSslSocket::encrypted, this, &ClientConnection::onSocketEncrypted);
    connect(m_socket, &QSslSocket::encryptedBytesWritten, this, &ClientConnection::onSocketEncryptedBytesWritten);
    connect(m_socket, &QSslSocket::modeChanged, this, &ClientConnection::onSocketModeChanged);
    connect(m_socket, &QSslSocket::peerVerifyError, this, &ClientConnection::onSocketPeerVerifyError);
    connect(m_socket, &QSslSocket::preSharedKeyAuthenticationRequired, this,
            &ClientConnection::onSocketPreSharedKeyAuthenticationRequired);
    connect(m_socket, &QSslSocket::sslErrors, this, &ClientConnection::onSocketSslErrors);
    connect(m_socket, &QSslSocket::connected, this, &ClientConnection::onSocketConnected);
    connect(m_socket, &QSslSocket::disconnected, this, &ClientConnection::onSocketDisconnected);
    connect(m_socket, &QSslSocket::errorOccurred, this, &ClientConnection::onSocketError);
    connect(m_socket, &QSslSocket::hostFound, this, &ClientConnection::onSocketHostFound);
    connect(m_socket, &QSslSocket::proxyAuthenticationRequired, this,
            &ClientConnection::onSocketProxyAuthenticationRequired);
    connect(m_socket, &QSslSocket::stateChanged, this, &ClientConnection::onSocketStateChanged);
    connect(m_socket, &QSslSocket::readyRead, this, &ClientConnection::onSocketReadyRead);

    qDebug().noquote() << "Connecting to: " + m_serverHostPort.toAddressString();
    m_socket->connectToHostEncrypted(m_serverHostPort.host(), m_serverHostPort.port(), QIODevice::ReadWrite,
                                     QAbstractSocket::AnyIPProtocol);
}

void ClientConnection::onSocketSslErrors(const QList<QSslError> &errors)
{
    // Nothing is ignored: a control server the trust store and the operator's certificates do not vouch for is
    // not talked to. The handshake fails and the socket reports an error, which schedules the next attempt.
    for (const QSslError &error : errors)
        qWarning().noquote() << "Control server certificate refused:" << error.errorString();
}

// Runs when the TCP connection stands, before the TLS handshake is over. What listeners send now
// is held back by QSslSocket until encryption is established, so nothing reaches a server whose
// certificate is refused.
void ClientConnection::onSocketConnected()
{
    qDebug().noquote() << "Socket Connected to: " + m_serverHostPort.toAddressString();
    emit connectedToServer();
}

// The lost socket stays in m_socket during the pause; sendToServer turns messages away by its
// state until renewSocket replaces it.
void ClientConnection::onSocketDisconnected()
{
    qDebug() << "Socket disconnected.";
    emit disconnectedFromServer();
    reconnectToServerWithDelay();
}

void ClientConnection::onSocketError(QAbstractSocket::SocketError socketError)
{
    qDebug() << "Socket Error:" << enumName(socketError);
    reconnectToServerWithDelay();
}

void ClientConnection::onSocketHostFound()
{
    qDebug() << "Host found";
}

void ClientConnection::onSocketProxyAuthenticationRequired(const QNetworkProxy &, QAuthenticator *)
{
    qDebug() << "Proxy authentication required";
}

void ClientConnection::onSocketStateChanged(QAbstractSocket::SocketState socketState)
{
    qDebug() << "Socket state changed to" << enumName(socketState);
}

void ClientConnection::reconnectToServerWithDelay()
{
    // One loss often reports both an error and a disconnect; the flag turns them into a single
    // timer.
    if (m_isReconnectScheduled)
        return;
    m_isReconnectScheduled = true;
    // The product of a 32-bit random number and the span, shifted right by 32, lies between 0 and
    // span - 1. With the default 1 to 5 the span is 5; a random value of 2^31 gives 2, hence a
    // pause of 3 seconds.
    const int span = m_maxReconnectDelaySeconds - m_minReconnectDelaySeconds + 1;
    const int seconds = m_minReconnectDelaySeconds
        + static_cast<int>((quint64(QRandomGenerator::global()->generate()) * quint64(span)) >> 32);
    qDebug().nospace() << "Next connection attempt will occur in ~" << seconds << " seconds.";
    QTimer::singleShot(seconds * 1000, this, &ClientConnection::renewSocket);
}

void ClientConnection::onSocketReadyRead()
{
    if (!m_socket) {
        qCritical() << "m_socket is nullptr";
        return;
    }
    m_inBuffer.append(m_socket->readAll());
    // One read may bring several frames or only a piece of one. Whole frames are handed out in
    // order, and a remainder stays in m_inBuffer for the next read.
    for (;;) {
        const DataFrame frame = DataFrame::readNextFrom(&m_inBuffer, DataFrame::MaxDataLength);
        if (frame.isNull())
            break;
        emit incomingMessage(frame.data());
    }
}

void ClientConnection::sendToServer(const QByteArray &message)
{
    if (!m_socket) {
        qCritical() << "m_socket is nullptr";
        return;
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        qCritical() << "m_socket is not connected";
        return;
    }
    // Appended behind whatever an earlier write left over, so frames keep their order and do not
    // mix.
    m_outBuffer.append(DataFrame(message).toByteArray());
    flushOutBuffer();
}

void ClientConnection::flushOutBuffer()
{
    if (!m_socket || m_outBuffer.isEmpty())
        return;
    const qint64 written = m_socket->write(m_outBuffer);
    if (written < 0) {
        qCritical() << "m_socket write error";
        m_outBuffer.clear();
        // A socket that cannot be written is lost like any other: drop it and connect anew.
        disposeOfSocket();
        // Called explicitly because disposeOfSocket has cut the signals that would otherwise lead
        // here.
        reconnectToServerWithDelay();
        return;
    }
    // Only the accepted bytes are removed: if 600 of 1000 are taken, the other 400 are tried again
    // in 100 ms. A retry that fires after renewSocket has emptied the buffer simply returns.
    m_outBuffer.remove(0, written);
    if (!m_outBuffer.isEmpty())
        QTimer::singleShot(100, this, &ClientConnection::flushOutBuffer);
}

} // namespace zuredu_dovado_control_executor_impl

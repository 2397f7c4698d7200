#include "ldap_socket.h"

#include <QDebug>

namespace ldap_impl {

LDAPSocket::LDAPSocket(QObject *parent)
    : QSslSocket(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(ConnectTimeoutMsec);
    // Made before the client connects its own handlers, so these run first.
    QObject::connect(m_timer, &QTimer::timeout, this, &LDAPSocket::onTimeout);
    QObject::connect(this, &QAbstractSocket::connected, this, &LDAPSocket::onConnected);
    QObject::connect(this, &QSslSocket::encrypted, this, &LDAPSocket::onEncrypted);
    QObject::connect(this, &QAbstractSocket::errorOccurred, this, &LDAPSocket::onError);
    QObject::connect(this, &QSslSocket::sslErrors, this, &LDAPSocket::onSslErrors);
    QObject::connect(this, &QAbstractSocket::stateChanged, this, &LDAPSocket::onStateChanged);
}

LDAPSocket::~LDAPSocket()
{
    // The base classes still emit while they go down; this object's handlers must not hear that.
    QObject::disconnect(this, nullptr, this, nullptr);
}

void LDAPSocket::connectToDirectory(const QString &host, quint16 port, bool useTls)
{
    m_useTls = useTls;
    if (useTls)
        connectToHostEncrypted(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    else
        connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

QString LDAPSocket::peerText() const
{
    return peerName() + QLatin1Char(':') + QString::number(peerPort());
}

void LDAPSocket::onStateChanged(QAbstractSocket::SocketState state)
{
    // One budget for lookup, connecting and the TLS handshake together: a peer that takes the connection and never
    // completes its handshake is given up like one that never answers.
    const bool isHandshaking = state == ConnectedState && m_useTls && !isEncrypted();
    if (state == HostLookupState || state == ConnectingState || isHandshaking) {
        if (!m_timer->isActive())
            m_timer->start();
    } else {
        m_timer->stop();
    }
}

void LDAPSocket::onTimeout()
{
    setErrorString(QStringLiteral("The socket operation timed out."));
    emit errorOccurred(SocketTimeoutError);
    // The descriptor goes at once, not when the socket's owner is deleted.
    abort();
}

void LDAPSocket::onConnected()
{
    qInfo().noquote() << "Connected to:" << peerText();
}

void LDAPSocket::onEncrypted()
{
    m_timer->stop();
    qInfo().noquote() << "Encrypted connection:" << peerText();
}

void LDAPSocket::onError(QAbstractSocket::SocketError error)
{
    // The directory closing its end (after an unbind, or going away) is reported by disconnected.
    if (error == RemoteHostClosedError) {
        qInfo().noquote() << "Connection closed by the directory server:" << peerText();
        return;
    }
    qCritical().noquote() << QStringLiteral("Error %1, connection: %2").arg(errorString(), peerText());
}

void LDAPSocket::onSslErrors(const QList<QSslError> &errors)
{
    // Not ignored: the handshake fails and the client goes to Error. A private CA is added to the trust store.
    QStringList texts;
    for (const QSslError &error : errors)
        texts.append(error.errorString());
    qWarning().noquote() << QStringLiteral("TLS errors of the directory server: %1, connection: %2")
                                .arg(texts.join(QStringLiteral("; ")), peerText());
}

} // namespace ldap_impl

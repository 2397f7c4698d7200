/*
 * Connects to three signals of a QSslSocket and writes what they report to the debug log.
 */
#include "ssl_socket_logger.h"

#include <QDebug>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>

SslSocketLogger::SslSocketLogger(QSslSocket *socket)
    : QObject(socket)
{
    // Emitted during the handshake, before sslErrors, so one problem with the peer's certificate
    // can appear in the log twice.
    connect(socket, &QSslSocket::peerVerifyError, this, &SslSocketLogger::onPeerVerifyError);
    connect(socket, &QSslSocket::preSharedKeyAuthenticationRequired, this,
            &SslSocketLogger::onPreSharedKeyAuthenticationRequired);
    // qOverload names the signal by its parameter list, which keeps it apart from any other member
    // called sslErrors.
    connect(socket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), this,
            &SslSocketLogger::onSslErrors);
}

void SslSocketLogger::onPeerVerifyError(const QSslError &error)
{
    qDebug() << error.errorString();
}

void SslSocketLogger::onPreSharedKeyAuthenticationRequired(QSslPreSharedKeyAuthenticator *authenticator)
{
    // No pre-shared key is offered: the authenticator stays untouched.
    Q_UNUSED(authenticator);
    qDebug() << "SslSocketLogger::onPreSharedKeyAuthenticationRequired";
}

void SslSocketLogger::onSslErrors(const QList<QSslError> &errors)
{
    // One line per error, in the order Qt reports them.
    for (const QSslError &error : errors)
        qDebug() << error.errorString();
}

#pragma once

#include <QList>
#include <QObject>
#include <QSslError>

class QSslPreSharedKeyAuthenticator;
class QSslSocket;

// Logs the TLS diagnostics of one socket; lives and dies with it as its child. It never ignores an error and
// never changes the socket.
class SslSocketLogger : public QObject
{
    Q_OBJECT

public:
    explicit SslSocketLogger(QSslSocket *socket);

private:
    void onPeerVerifyError(const QSslError &error);
    void onPreSharedKeyAuthenticationRequired(QSslPreSharedKeyAuthenticator *authenticator);
    void onSslErrors(const QList<QSslError> &errors);
};

#pragma once

#include "data_frame_buffer.h"
#include "host_port.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QSslSocket>
#include <QAuthenticator>
#include <QNetworkProxy>
#include <QSslPreSharedKeyAuthenticator>


namespace zuredu_dovado_control_executor_impl {

// The TLS client of the control link: one socket at a time, re-made 1 to 5 seconds after every loss, for ever.
// The control server's certificate is verified against the system's trust store plus the certificates the
// operator named, with its host name checked; payloads travel as frames.
class ClientConnection : public QObject
{
    Q_OBJECT

public:
    ClientConnection(const HostPort &serverHostPort, const QList<QSslCertificate> &extraTrustedCertificates,
                     QObject *parent);

    // The range of the random pause before a new attempt, in seconds (tests shorten it).
    void setReconnectDelayRange(int minSeconds, int maxSeconds);

signals:
    void connectedToServer();
    void disconnectedFromServer();
    void incomingMessage(const QByteArray &message);

public slots:
    void start();
    void stop();
    // Frames one payload and sends it; dropped with a critical line while there is no connected socket.
    void sendToServer(const QByteArray &message);

private slots:
    void onSocketEncrypted() {}
    void onSocketEncryptedBytesWritten(qint64) {}
    void onSocketModeChanged(QSslSocket::SslMode) {}
    void onSocketPeerVerifyError(const QSslError &) {}
    void onSocketPreSharedKeyAuthenticationRequired(QSslPreSharedKeyAuthenticator *) {}
    void onSocketSslErrors(const QList<QSslError> &errors);
    void onSocketConnected();
    void onSocketDisconnected();
    void onSocketError(QAbstractSocket::SocketError socketError);
    void onSocketHostFound();
    void onSocketProxyAuthenticationRequired(const QNetworkProxy &proxy, QAuthenticator *authenticator);
    void onSocketStateChanged(QAbstractSocket::SocketState socketState);
    void onSocketReadyRead();
    void renewSocket();
    void flushOutBuffer();

private:
    void disposeOfSocket();
    void reconnectToServerWithDelay();

    HostPort m_serverHostPort;
    QList<QSslCertificate> m_trustedCertificates;
    QSslSocket *m_socket = nullptr;
    DataFrameBuffer m_inBuffer;
    QByteArray m_outBuffer;
    bool m_isReconnectScheduled = false;
    int m_minReconnectDelaySeconds = 1;
    int m_maxReconnectDelaySeconds = 5;
};

} // namespace zuredu_dovado_control_executor_impl

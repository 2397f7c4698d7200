#pragma once

#include <QSslSocket>
#include <QTimer>

namespace ldap_impl {

// The connection to the directory server: plain TCP, or TLS from the first byte. Looking up the host, connecting
// and the TLS handshake together may take 15 s; after that the socket reports a time-out error and is closed. TLS peers are verified
// with the default TLS configuration (the system trust store unless the application set another), and a
// certificate problem fails the connection.
class LDAPSocket : public QSslSocket
{
    Q_OBJECT

public:
    explicit LDAPSocket(QObject *parent);
    ~LDAPSocket() override;

    // Connects, and with useTls starts the handshake once connected.
    void connectToDirectory(const QString &host, quint16 port, bool useTls);
    // The host and port, for log lines.
    QString peerText() const;

    static constexpr int ConnectTimeoutMsec = 15000;

private:
    void onStateChanged(QAbstractSocket::SocketState state);
    void onTimeout();
    void onConnected();
    void onEncrypted();
    void onError(QAbstractSocket::SocketError error);
    void onSslErrors(const QList<QSslError> &errors);

    QTimer *m_timer;
    bool m_useTls = false;
};

} // namespace ldap_impl

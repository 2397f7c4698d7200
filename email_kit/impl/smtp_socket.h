#pragma once

#include "smtp_client_config.h"
#include "smtp_client_error.h"
#include "smtp_line_reader.h"

#include <QAbstractSocket>
#include <QObject>
#include <QSslError>

class QSslSocket;
class QTimer;

namespace email_kit_impl {

class SmtpSessionEstablisher;

// Why the last connection ended.
class SmtpSocketFailure
{
public:
    enum Kind {
        NoFailure = 0,
        NetworkFailure = 1,
        EncryptionFailure = 2,
        ServerFailure = 3,
        AuthFailure = 4,
        SocketFailure = 5,
    };

    SmtpSocketFailure() = default;
    explicit SmtpSocketFailure(int kind) : m_isNull(false), m_kind(kind) {}

    static SmtpSocketFailure fromSocketError(QAbstractSocket::SocketError error);

    // Only a broken or unreachable network is worth another attempt; the null value counts as recoverable.
    bool isRecoverable() const { return m_kind == NoFailure || m_kind == NetworkFailure; }
    SmtpClientError toSmtpClientError() const;

    bool m_isNull = true;
    int m_kind = NoFailure;
};

// The connection of one SMTP client to its mail server: TCP (switched to TLS at once or by STARTTLS), the reply
// lines, the session establishment, then the commands of the mail sender. Every connection attempt is bounded
// by the connect and reply time-outs of the configuration; after a recoverable loss it tries again after the
// reconnect delay, and after as many consecutive failed attempts as the configuration allows it rests until
// wakeUp(). Every other failure ends the connecting for the life of the object.
class SmtpSocket : public QObject
{
    Q_OBJECT

public:
    enum State { Disconnected = 0, Connecting = 1, Connected = 2, Ready = 3 };

    SmtpSocket(const SmtpClientConfig &config, QObject *parent);
    ~SmtpSocket() override;

    int state() const { return m_state; }
    const SmtpSocketFailure &failure() const { return m_failure; }
    const SmtpClientConfig &config() const { return m_config; }
    QSslSocket *sslSocket() const { return m_sslSocket; }
    // Consecutive attempts that failed have used up the configured number; no timer is running.
    bool isResting() const { return m_isResting; }
    // Whether the established session's server announced 8BITMIME.
    bool isEightBitMimeSupported() const { return m_isEightBitMimeSupported; }

    // A new round of attempts (from the next turn of the event loop) after resting; nothing otherwise.
    void wakeUp();
    // Writes a command of the mail sender; only in state Ready, dropped in every other state.
    void send(const QByteArray &bytes);

    // For the session establisher, which works before Ready: writes a command and waits for its reply.
    void writeCommand(const QByteArray &bytes);
    // Switches the connection to TLS and waits for the handshake and the next reply. False, with nothing started,
    // when bytes sent before the switch are still unread: they came in clear and cannot be trusted.
    bool startClientEncryption();
    void setEightBitMimeSupported(bool supported) { m_isEightBitMimeSupported = supported; }

signals:
    void stateChanged();
    void newSmtpLine(const email_kit_impl::SmtpLine &line);

public slots:
    void reconnect();
    void onSocketStateChanged(QAbstractSocket::SocketState socketState);
    void onSmtpSessionEstablisherStateChanged();
    void onSocketErrorOccured(QAbstractSocket::SocketError error);
    void onSocketSslErrorsOccured(const QList<QSslError> &errors);

private:
    void setState(int state);
    void fail(const SmtpSocketFailure &failure);
    void onLine(const email_kit_impl::SmtpLine &line);
    void onTimeout();
    QString peerText() const;

    SmtpClientConfig m_config;
    int m_state = Disconnected;
    QSslSocket *m_sslSocket = nullptr;
    SmtpLineReader *m_lineReader = nullptr;
    SmtpSessionEstablisher *m_sessionEstablisher = nullptr;
    SmtpSocketFailure m_failure;
    // Runs while connecting and while a reply (or a TLS handshake) is awaited.
    QTimer *m_timeoutTimer;
    QTimer *m_reconnectTimer;
    int m_failedAttempts = 0;
    bool m_isResting = false;
    bool m_isDestroying = false;
    bool m_isEightBitMimeSupported = false;
};

} // namespace email_kit_impl

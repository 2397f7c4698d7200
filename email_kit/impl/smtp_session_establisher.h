#pragma once

#include "smtp_line_reader.h"

#include <QHostAddress>
#include <QMap>
#include <QObject>

namespace email_kit_impl {

class SmtpSocket;

// Takes a fresh connection from the server's greeting to a session that can carry mail: EHLO, STARTTLS where
// the configuration asks for encryption, then AUTH PLAIN or AUTH LOGIN. Credentials never travel in clear unless
// the configuration allows an unencrypted connection. Ends in one of the four end states, which the connection
// acts on; it acts only on the last line of each reply.
class SmtpSessionEstablisher : public QObject
{
    Q_OBJECT

public:
    enum State {
        AwaitingGreeting = 0,
        SendingEhlo = 1,
        AwaitingEhloReply = 2,
        SendingStartTls = 3,
        AwaitingStartTlsReply = 4,
        SendingAuthPlain = 5,
        SendingAuthLogin = 6,
        AwaitingAuthLoginPrompt = 7,
        SendingAuthLoginUser = 8,
        SendingAuthLoginPassword = 9,
        AwaitingAuthResult = 10,
        Established = 11,
        AuthFailed = 12,
        EncryptionUnavailable = 13,
        SessionFailed = 14,
    };

    explicit SmtpSessionEstablisher(SmtpSocket *socket);

    // Called once the connection listens to stateChanged; in SMTPS mode starts TLS at once.
    void start();
    int state() const { return m_state; }

    // The name EHLO gives this host: its fully qualified name when it has one, else the address literal of the
    // connection's local address.
    static QString ehloName(const QString &localHostName, const QHostAddress &localAddress);

signals:
    void stateChanged();

public slots:
    void onNewSmtpLine(const email_kit_impl::SmtpLine &line);
    void setState(int state);

private:
    void onEhloReply();
    void writeCommand(const QByteArray &bytes);

    SmtpSocket *m_socket;
    int m_state = AwaitingGreeting;
    // Keyword (upper case) to text of every line of the last EHLO reply.
    QMap<QString, QString> m_extensions;
};

} // namespace email_kit_impl

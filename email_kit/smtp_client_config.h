#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

// Where and how the SMTP client reaches its mail server. Copied by value into the client and its connection.
class SmtpClientConfig
{
public:
    enum Mode { SMTP = 0, SMTPS = 1 };

    // The null configuration, refused by SmtpClient::send.
    SmtpClientConfig() = default;
    // Plain connection upgraded by STARTTLS, which the server must offer.
    SmtpClientConfig(const QString &host, quint16 port, const QString &user, const QString &password);
    SmtpClientConfig(Mode mode, const QString &host, quint16 port, const QString &user, const QString &password,
                     bool isUnencryptedConnectionAllowed);

    // The password appears only by its length.
    QString toString() const;

    bool m_isNull = true;
    int m_mode = SMTP;
    QString m_host;
    quint16 m_port = 0;
    QString m_user;
    QString m_password;
    // Mode SMTP only: true lets the session run (and authenticate) without STARTTLS.
    bool m_isUnencryptedConnectionAllowed = false;

    // Certificate authorities trusted besides the system's store (a private mail server's own CA).
    QList<QSslCertificate> m_extraCaCertificates;

    // Bounds of one connection attempt: TCP connect, and every wait for a reply or a TLS handshake.
    int m_connectTimeoutMs = 30000;
    int m_replyTimeoutMs = 30000;
    // Pause before the next connection attempt after a connection broke or an attempt failed.
    int m_reconnectDelayMs = 5000;
    // Consecutive failed attempts (or broken sendings of one mail) after which the waiting mails are reported
    // failed; the next mail starts a new round of attempts.
    int m_maxFailedAttempts = 3;
};

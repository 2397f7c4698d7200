#pragma once

// The mail server for outgoing mail (test mails, address verification codes), stored as a server property.

#include <QByteArray>
#include <QString>

class SmtpServerOptions
{
public:
    SmtpServerOptions() = default;
    SmtpServerOptions(const QString &smtpServerHost, quint16 smtpServerPort, const QString &userName,
                      const QString &password, const QString &senderEmail, const QString &senderDisplayName,
                      bool useSmtpsProtocol, bool isUnencryptedSmtpConnectionAllowed);

    // The settings in force while the database holds no such property.
    static const SmtpServerOptions &defaultOptions();

    bool isNull() const { return m_isNull; }
    const QString &smtpServerHost() const { return m_smtpServerHost; }
    quint16 smtpServerPort() const { return m_smtpServerPort; }
    const QString &userName() const { return m_userName; }
    const QString &password() const { return m_password; }
    const QString &senderEmail() const { return m_senderEmail; }
    const QString &senderDisplayName() const { return m_senderDisplayName; }
    // TLS from the start of the connection.
    bool useSmtpsProtocol() const { return m_useSmtpsProtocol; }
    bool isUnencryptedSmtpConnectionAllowed() const { return m_isUnencryptedSmtpConnectionAllowed; }

    // Always eight elements, also for the null record.
    QByteArray toByteArray() const;
    // Bytes that cannot be read, empty bytes included, give the null record with one critical line.
    static SmtpServerOptions fromByteArray(const QByteArray &bytes);

    // The password appears only by its length.
    QString toString() const;

private:
    bool m_isNull = true;
    QString m_smtpServerHost;
    quint16 m_smtpServerPort = 0;
    QString m_userName;
    QString m_password;
    QString m_senderEmail;
    QString m_senderDisplayName;
    bool m_useSmtpsProtocol = false;
    bool m_isUnencryptedSmtpConnectionAllowed = false;
};

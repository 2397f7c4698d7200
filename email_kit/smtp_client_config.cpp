/*
 * Fills the settings of a connection and renders them as diagnostic text. The shorter constructor
 * delegates to the full one with mode SMTP and unencrypted sessions refused; either way m_isNull
 * becomes false, while the certificate list, time-outs and attempt limit keep their in-class
 * defaults until assigned.
 */
#include "smtp_client_config.h"

#include "to_string_builder.h"

SmtpClientConfig::SmtpClientConfig(const QString &host, quint16 port, const QString &user, const QString &password)
    : SmtpClientConfig(SMTP, host, port, user, password, false)
{
}

SmtpClientConfig::SmtpClientConfig(Mode mode, const QString &host, quint16 port, const QString &user,
                                   const QString &password, bool isUnencryptedConnectionAllowed)
    : m_isNull(false), m_mode(mode), m_host(host), m_port(port), m_user(user), m_password(password),
      m_isUnencryptedConnectionAllowed(isUnencryptedConnectionAllowed)
{
}

// Time-outs, reconnect delay and attempt limit are left out, so two configurations differing only
// there give the same text.
QString SmtpClientConfig::toString() const
{
    ToStringBuilder builder(QStringLiteral("SmtpClientConfig"));
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_mode"), QString::number(m_mode));
    builder.add(QStringLiteral("m_host"), m_host);
    builder.add(QStringLiteral("m_port"), QString::number(m_port));
    builder.add(QStringLiteral("m_user"), m_user);
    builder.add(QStringLiteral("m_password.size()"), QString::number(m_password.size()));
    builder.addBool(QStringLiteral("m_isUnencryptedConnectionAllowed"), m_isUnencryptedConnectionAllowed);
    builder.add(QStringLiteral("m_extraCaCertificates.size()"), QString::number(m_extraCaCertificates.size()));
    return builder.toString();
}

#include "smtp_server_options.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "to_string_builder.h"

#include <QDebug>

namespace {

constexpr quint16 kDefaultSubmissionPort = 587;

} // namespace

SmtpServerOptions::SmtpServerOptions(const QString &smtpServerHost, quint16 smtpServerPort, const QString &userName,
                                     const QString &password, const QString &senderEmail,
                                     const QString &senderDisplayName, bool useSmtpsProtocol,
                                     bool isUnencryptedSmtpConnectionAllowed)
    : m_isNull(false)
    , m_smtpServerHost(smtpServerHost)
    , m_smtpServerPort(smtpServerPort)
    , m_userName(userName)
    , m_password(password)
    , m_senderEmail(senderEmail)
    , m_senderDisplayName(senderDisplayName)
    , m_useSmtpsProtocol(useSmtpsProtocol)
    , m_isUnencryptedSmtpConnectionAllowed(isUnencryptedSmtpConnectionAllowed)
{
}

const SmtpServerOptions &SmtpServerOptions::defaultOptions()
{
    static const SmtpServerOptions options(QString(), kDefaultSubmissionPort, QString(), QString(), QString(),
                                           QString(), false, false);
    return options;
}

QByteArray SmtpServerOptions::toByteArray() const
{
    ArgList args;
    args.appendString(m_smtpServerHost);
    args.appendUInt16(m_smtpServerPort);
    args.appendString(m_userName);
    args.appendString(m_password);
    args.appendString(m_senderEmail);
    args.appendString(m_senderDisplayName);
    args.appendBool(m_useSmtpsProtocol);
    args.appendBool(m_isUnencryptedSmtpConnectionAllowed);
    return args.toByteArray();
}

SmtpServerOptions SmtpServerOptions::fromByteArray(const QByteArray &bytes)
{
    ArgReader reader(bytes);
    const QString smtpServerHost = reader.readString();
    const quint16 smtpServerPort = reader.readUInt16();
    const QString userName = reader.readString();
    const QString password = reader.readString();
    const QString senderEmail = reader.readString();
    const QString senderDisplayName = reader.readString();
    const bool useSmtpsProtocol = reader.readBool();
    const bool isUnencryptedSmtpConnectionAllowed = reader.readBool();
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return SmtpServerOptions();
    }
    return SmtpServerOptions(smtpServerHost, smtpServerPort, userName, password, senderEmail, senderDisplayName,
                             useSmtpsProtocol, isUnencryptedSmtpConnectionAllowed);
}

QString SmtpServerOptions::toString() const
{
    ToStringBuilder builder(QStringLiteral("SmtpServerOptions"));
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_smtpServerHost"), m_smtpServerHost);
    builder.add(QStringLiteral("m_smtpServerPort"), QString::number(m_smtpServerPort));
    builder.add(QStringLiteral("m_userName"), m_userName);
    builder.add(QStringLiteral("m_password.size()"), QString::number(m_password.size()));
    builder.add(QStringLiteral("m_senderEmail"), m_senderEmail);
    builder.add(QStringLiteral("m_senderDisplayName"), m_senderDisplayName);
    builder.addBool(QStringLiteral("m_useSmtpsProtocol"), m_useSmtpsProtocol);
    builder.addBool(QStringLiteral("m_isUnencryptedSmtpConnectionAllowed"), m_isUnencryptedSmtpConnectionAllowed);
    return builder.toString();
}

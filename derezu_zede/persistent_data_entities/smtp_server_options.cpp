/*
 * Supplies the default mail server settings and converts the settings to bytes and back as a
 * positional list of eight elements.
 */
#include "smtp_server_options.h"

#include "arg_list.h"
#include "arg_reader.h"

#include <QDebug>

namespace {

// 587 is the standard mail submission port. It applies to the default options only; the port of a
// null record is zero.
constexpr quint16 kDefaultSubmissionPort = 587;

} // namespace

const SmtpServerOptions &SmtpServerOptions::defaultOptions()
{
    // No host is set, and both flags are false: neither TLS from the start nor an unencrypted
    // connection is selected.
    static const SmtpServerOptions options(QString(), kDefaultSubmissionPort, QString(), QString(), QString(),
                                           QString(), false, false);
    return options;
}

QByteArray SmtpServerOptions::toByteArray() const
{
    // fromByteArray reads by position, so reordering or inserting an element changes the meaning
    // of rows already stored.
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
    // One check covers all eight reads, so a failure in any of them discards the whole record
    // instead of returning it half filled.
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return SmtpServerOptions();
    }
    return SmtpServerOptions(smtpServerHost, smtpServerPort, userName, password, senderEmail, senderDisplayName,
                             useSmtpsProtocol, isUnencryptedSmtpConnectionAllowed);
}

TESMAR_VALUE_TO_STRING_FROM_FIELDS(SmtpServerOptions)

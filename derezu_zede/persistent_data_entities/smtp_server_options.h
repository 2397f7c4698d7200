#pragma once

// The mail server for outgoing mail (test mails, address verification codes), stored as a server property.

#include "value_fields.h"

#include <QByteArray>
#include <QString>

class SmtpServerOptions
{
#define SmtpServerOptions_FIELDS(F)                                                                                    \
    F(QString, smtpServerHost, {}, Value)                                                                              \
    F(quint16, smtpServerPort, {}, Value)                                                                              \
    F(QString, userName, {}, Value)                                                                                    \
    /* A secret: the text gives its length only. */                                                                    \
    F(QString, password, {}, Size)                                                                                     \
    F(QString, senderEmail, {}, Value)                                                                                 \
    F(QString, senderDisplayName, {}, Value)                                                                           \
    /* TLS from the start of the connection. */                                                                        \
    F(bool, useSmtpsProtocol, {}, Value)                                                                               \
    F(bool, isUnencryptedSmtpConnectionAllowed, {}, Value)
    TESMAR_VALUE_FIELDS(SmtpServerOptions)

public:
    // The settings in force while the database holds no such property.
    static const SmtpServerOptions &defaultOptions();

    // Always eight elements, also for the null record.
    QByteArray toByteArray() const;
    // Bytes that cannot be read, empty bytes included, give the null record with one critical line.
    static SmtpServerOptions fromByteArray(const QByteArray &bytes);
};

#pragma once

#include "ssl_certificate.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Builds server certificates from PEM files or bytes, or generates a self-signed one. Every `errors`
// argument may be null; when given it is cleared first and receives the reasons of a failure, the first one in
// words (a missing file, an unreadable key, a key that is not the certificate's). Without it a missing or
// unreadable file is logged as a critical line. A certificate and a key of different pairs are refused.
class SslCertificateFactory
{
public:
    static SslCertificate createFromFile(const QString &certificatePath, const QString &privateKeyPath,
                                         const QByteArray &privateKeyPassphrase, QList<QString> *errors);
    static SslCertificate createFromPem(const QByteArray &certificate, const QByteArray &privateKey,
                                        const QByteArray &privateKeyPassphrase, QList<QString> *errors);
    // A new RSA 4096 key with a certificate signed by itself, valid for 1095 days from now.
    static SslCertificate createSelfSigned(QList<QString> *errors);
};

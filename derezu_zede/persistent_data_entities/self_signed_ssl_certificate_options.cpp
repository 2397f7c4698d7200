/*
 * Converts the certificate and its private key to and from bytes. The elements carry no keys, so
 * both directions must keep the same order: certificate first, private key second.
 */
#include "self_signed_ssl_certificate_options.h"

#include "arg_list.h"
#include "arg_reader.h"

#include <QDebug>

QByteArray SelfSignedSslCertificateOptions::toByteArray() const
{
    if (m_isNull)
        return QByteArray();
    ArgList args;
    args.appendByteArray(m_caCertificateInPem);
    args.appendByteArray(m_privateKeyInPem);
    return args.toByteArray();
}

SelfSignedSslCertificateOptions SelfSignedSslCertificateOptions::fromByteArray(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return SelfSignedSslCertificateOptions();
    ArgReader reader(bytes);
    const QByteArray caCertificateInPem = reader.readByteArray();
    const QByteArray privateKeyInPem = reader.readByteArray();
    // One check after both reads covers a failure in either, and whatever was read until then is
    // dropped.
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return SelfSignedSslCertificateOptions();
    }
    return SelfSignedSslCertificateOptions(caCertificateInPem, privateKeyInPem);
}

TESMAR_VALUE_TO_STRING_FROM_FIELDS(SelfSignedSslCertificateOptions)

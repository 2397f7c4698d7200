#include "self_signed_ssl_certificate_options.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "to_string_builder.h"

#include <QDebug>

SelfSignedSslCertificateOptions::SelfSignedSslCertificateOptions(const QByteArray &caCertificateInPem,
                                                                 const QByteArray &privateKeyInPem)
    : m_isNull(false)
    , m_caCertificateInPem(caCertificateInPem)
    , m_privateKeyInPem(privateKeyInPem)
{
}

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
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return SelfSignedSslCertificateOptions();
    }
    return SelfSignedSslCertificateOptions(caCertificateInPem, privateKeyInPem);
}

QString SelfSignedSslCertificateOptions::toString() const
{
    ToStringBuilder builder(QStringLiteral("SelfSignedSslCertificateOptions"));
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_caCertificateInPem.size()"), QString::number(m_caCertificateInPem.size()));
    builder.add(QStringLiteral("m_privateKeyInPem.size()"), QString::number(m_privateKeyInPem.size()));
    return builder.toString();
}

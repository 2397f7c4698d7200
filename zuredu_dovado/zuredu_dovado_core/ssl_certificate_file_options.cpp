/*
 * Carries the certificate's paths and password, and describes them as text without revealing the
 * password.
 */
#include "ssl_certificate_file_options.h"

#include "to_string_builder.h"

// Options built here are non-null even if all three strings are empty; only the default
// constructor leaves m_isNull true.
SslCertificateFileOptions::SslCertificateFileOptions(const QString &certificatePath, const QString &privateKeyPath,
                                                     const QString &privateKeyPassword)
    : m_isNull(false)
    , m_certificateFilePath(certificatePath)
    , m_privateKeyFilePath(privateKeyPath)
    , m_privateKeyPassword(privateKeyPassword)
{
}

QString SslCertificateFileOptions::toString() const
{
    ToStringBuilder builder(QStringLiteral("SslCertificateFileOptions"));
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_certificateFilePath"), m_certificateFilePath);
    builder.add(QStringLiteral("m_privateKeyFilePath"), m_privateKeyFilePath);
    // A password of 8 characters appears as 8.
    builder.add(QStringLiteral("m_privateKeyPassword.length()"), QString::number(m_privateKeyPassword.length()));
    return builder.toString();
}

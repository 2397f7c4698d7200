#pragma once

#include <QString>

// The certificate files named on the command line: the certificate, its RSA private key (both PEM) and the
// key's password. Null when no certificate file was given.
class SslCertificateFileOptions
{
public:
    // The null options: no certificate, the server makes its own.
    SslCertificateFileOptions() = default;
    SslCertificateFileOptions(const QString &certificatePath, const QString &privateKeyPath,
                              const QString &privateKeyPassword);

    bool isNull() const { return m_isNull; }
    const QString &sslCertificatePath() const { return m_certificateFilePath; }
    const QString &sslPrivateKeyPath() const { return m_privateKeyFilePath; }
    const QString &sslPrivateKeyPassword() const { return m_privateKeyPassword; }

    // The password shows only by its length.
    QString toString() const;

    friend bool operator==(const SslCertificateFileOptions &, const SslCertificateFileOptions &) = default;

private:
    bool m_isNull = true;
    QString m_certificateFilePath;
    QString m_privateKeyFilePath;
    QString m_privateKeyPassword;
};

#pragma once

#include <QByteArray>
#include <QSsl>
#include <QString>
#include <QStringList>

#include <openssl/types.h>

class QSslCertificate;
class QSslKey;

namespace qtaux_network_impl {

// Holds one OpenSSL certificate and its key pair while the factory reads or builds them. One per factory call.
class SslCertificateBuilder
{
public:
    SslCertificateBuilder();
    ~SslCertificateBuilder();
    SslCertificateBuilder(const SslCertificateBuilder &) = delete;
    SslCertificateBuilder &operator=(const SslCertificateBuilder &) = delete;

    // False also for a key that is not the certificate's own.
    bool loadFromPem(const QByteArray &certificatePem, const QByteArray &privateKeyPem, const QByteArray &passphrase);
    bool generateSelfSigned(QSsl::KeyAlgorithm algorithm);
    void exportTo(QSslCertificate *certificate, QSslKey *key) const;
    // What failed, in words, first; then OpenSSL's own lines.
    QStringList errorLines() const;

private:
    X509 *m_certificate = nullptr;
    EVP_PKEY *m_key = nullptr;
    QString m_failure;
};

} // namespace qtaux_network_impl

#pragma once

#include <QSslCertificate>
#include <QSslKey>

// A server certificate together with its private key. The default value is the null certificate.
class SslCertificate
{
public:
    SslCertificate() = default;
    SslCertificate(const QSslCertificate &certificate, const QSslKey &privateKey);

    bool isNull() const { return m_isNull; }
    const QSslCertificate &certificate() const { return m_certificate; }
    const QSslKey &privateKey() const { return m_privateKey; }

private:
    bool m_isNull = true;
    QSslCertificate m_certificate;
    QSslKey m_privateKey;
};

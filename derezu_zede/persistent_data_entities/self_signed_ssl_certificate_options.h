#pragma once

// The certificate authority and its private key with which the server makes its own TLS certificate, both as
// PEM text; stored as a server property.

#include <QByteArray>
#include <QString>

class SelfSignedSslCertificateOptions
{
public:
    SelfSignedSslCertificateOptions() = default;
    SelfSignedSslCertificateOptions(const QByteArray &caCertificateInPem, const QByteArray &privateKeyInPem);

    bool isNull() const { return m_isNull; }
    const QByteArray &caCertificateInPem() const { return m_caCertificateInPem; }
    const QByteArray &privateKeyInPem() const { return m_privateKeyInPem; }

    // Empty bytes for the null record, otherwise two elements.
    QByteArray toByteArray() const;
    // Empty bytes give the null record silently; bytes that cannot be read give it with one critical line.
    static SelfSignedSslCertificateOptions fromByteArray(const QByteArray &bytes);

    // Only the lengths of the PEM texts, never their content.
    QString toString() const;

private:
    bool m_isNull = true;
    QByteArray m_caCertificateInPem;
    QByteArray m_privateKeyInPem;
};

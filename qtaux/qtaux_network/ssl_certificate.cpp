/*
 * Stores the given pair unchecked and marks the object non-null.
 */
#include "ssl_certificate.h"

SslCertificate::SslCertificate(const QSslCertificate &certificate, const QSslKey &privateKey)
    : m_isNull(false)
    , m_certificate(certificate)
    , m_privateKey(privateKey)
{
}

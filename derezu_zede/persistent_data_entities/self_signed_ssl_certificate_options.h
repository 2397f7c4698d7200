#pragma once

// The certificate authority and its private key with which the server makes its own TLS certificate, both as
// PEM text; stored as a server property.

#include "value_fields.h"

#include <QByteArray>
#include <QString>

class SelfSignedSslCertificateOptions
{
#define SelfSignedSslCertificateOptions_FIELDS(F)                                                                      \
    /* The text gives the lengths of the PEM texts only, never their content. */                                       \
    F(QByteArray, caCertificateInPem, {}, Size)                                                                        \
    F(QByteArray, privateKeyInPem, {}, Size)
    TESMAR_VALUE_FIELDS(SelfSignedSslCertificateOptions)

public:
    // Empty bytes for the null record, otherwise two elements.
    QByteArray toByteArray() const;
    // Empty bytes give the null record silently; bytes that cannot be read give it with one critical line.
    static SelfSignedSslCertificateOptions fromByteArray(const QByteArray &bytes);
};

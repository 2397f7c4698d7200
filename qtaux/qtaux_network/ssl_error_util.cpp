/*
 * Renders TLS errors as text, building each form on the smaller one: a list joins its single
 * errors, and a single error combines its code's name with Qt's own description.
 */
#include "ssl_error_util.h"

#include <QStringList>

#include <array>

namespace {

// Indexed by the numeric value of QSslError::SslError, so the order must follow that enum exactly:
// CertificateExpired is 6 and sits at index 6. A new name goes at its enum position, with the
// array size raised to match.
constexpr std::array<const char *, 37> kErrorNames = {
    "NoError",
    "UnableToGetIssuerCertificate",
    "UnableToDecryptCertificateSignature",
    "UnableToDecodeIssuerPublicKey",
    "CertificateSignatureFailed",
    "CertificateNotYetValid",
    "CertificateExpired",
    "InvalidNotBeforeField",
    "InvalidNotAfterField",
    "SelfSignedCertificate",
    "SelfSignedCertificateInChain",
    "UnableToGetLocalIssuerCertificate",
    "UnableToVerifyFirstCertificate",
    "CertificateRevoked",
    "InvalidCaCertificate",
    "PathLengthExceeded",
    "InvalidPurpose",
    "CertificateUntrusted",
    "CertificateRejected",
    "SubjectIssuerMismatch",
    "AuthorityIssuerSerialNumberMismatch",
    "NoPeerCertificate",
    "HostNameMismatch",
    "NoSslSupport",
    "CertificateBlacklisted",
    "CertificateStatusUnknown",
    "OcspNoResponseFound",
    "OcspMalformedRequest",
    "OcspMalformedResponse",
    "OcspInternalError",
    "OcspTryLater",
    "OcspSigRequred",
    "OcspUnauthorized",
    "OcspResponseCannotBeTrusted",
    "OcspResponseCertIdUnknown",
    "OcspResponseExpired",
    "OcspStatusUnknown",
};

} // namespace

QString SslErrorUtil::errorName(QSslError::SslError error)
{
    const int value = int(error);
    // UnspecifiedError is -1 in Qt, outside the table, and must be caught before indexing.
    if (value == -1)
        return QStringLiteral("UnspecifiedError");
    // The bounds check keeps codes unknown to the table from reading past it: 36 gives
    // OcspStatusUnknown, while 37 falls through and is returned as "37".
    if (value >= 0 && value < int(kErrorNames.size()))
        return QString::fromLatin1(kErrorNames[size_t(value)]);
    return QString::number(value);
}

QString SslErrorUtil::toString(const QSslError &error)
{
    return QStringLiteral("QSslError[error=") + errorName(error.error()) + QStringLiteral(", errorString=")
        + error.errorString() + QStringLiteral("]");
}

QString SslErrorUtil::toString(const QList<QSslError> &errors)
{
    QStringList texts;
    texts.reserve(errors.size());
    for (const QSslError &error : errors)
        texts.append(toString(error));
    // An empty list gives "{}".
    return QStringLiteral("{") + texts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

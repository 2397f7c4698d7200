/*
 * Assembles a JSON Web Token and signs it. The setters fill two JSON objects, header and claims,
 * in any order, and a later value replaces an earlier one of the same name. encode() serializes
 * both objects, picks the signer by algorithm number and signs exactly the bytes that go into the
 * token.
 */
#include "json_web_token.h"

#include "signing_algorithm.h"

#include <QJsonDocument>

#include <memory>

namespace push_token_provider_impl {

namespace {

QByteArray base64Url(const QByteArray &bytes)
{
    // The URL alphabet uses - and _ for + and /, and the padding is dropped: the single byte "a"
    // gives YQ rather than YQ==.
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

std::unique_ptr<SigningAlgorithm> signerFor(int algorithm)
{
    switch (algorithm) {
    case JsonWebToken::ES256:
        return std::make_unique<ECDSA>(SigningAlgorithm::Sha256);
    case JsonWebToken::ES384:
        return std::make_unique<ECDSA>(SigningAlgorithm::Sha384);
    case JsonWebToken::ES512:
        return std::make_unique<ECDSA>(SigningAlgorithm::Sha512);
    case JsonWebToken::RS256:
        return std::make_unique<RSA>(SigningAlgorithm::Sha256);
    case JsonWebToken::RS384:
        return std::make_unique<RSA>(SigningAlgorithm::Sha384);
    case JsonWebToken::RS512:
        return std::make_unique<RSA>(SigningAlgorithm::Sha512);
    default:
        // No signer for None or an unknown number; encode() tells these two apart.
        return nullptr;
    }
}

} // namespace

QString JsonWebToken::algorithmName(int algorithm)
{
    switch (algorithm) {
    case ES256:
        return QStringLiteral("ES256");
    case ES384:
        return QStringLiteral("ES384");
    case ES512:
        return QStringLiteral("ES512");
    case RS256:
        return QStringLiteral("RS256");
    case RS384:
        return QStringLiteral("RS384");
    case RS512:
        return QStringLiteral("RS512");
    default:
        return QStringLiteral("none");
    }
}

void JsonWebToken::setAlgorithm(int algorithm)
{
    // The number selects the signer and the header names the algorithm for the reader of the
    // token, so both have to change together.
    m_algorithm = algorithm;
    m_header.insert(QStringLiteral("alg"), algorithmName(algorithm));
}

void JsonWebToken::setKeyId(const QString &keyId)
{
    m_header.insert(QStringLiteral("kid"), keyId);
}

void JsonWebToken::setIssuer(const QString &issuer)
{
    setClaim(QStringLiteral("iss"), issuer);
}

void JsonWebToken::setAudience(const QString &audience)
{
    setClaim(QStringLiteral("aud"), audience);
}

void JsonWebToken::setIssuedAt(qint64 secsSinceEpoch)
{
    setClaim(QStringLiteral("iat"), secsSinceEpoch);
}

void JsonWebToken::setExpiration(qint64 secsSinceEpoch)
{
    setClaim(QStringLiteral("exp"), secsSinceEpoch);
}

void JsonWebToken::setClaim(const QString &name, const QJsonValue &value)
{
    m_claims.insert(name, value);
}

QString JsonWebToken::encode(const PrivateKey &privateKey) const
{
    // The signature covers this encoded text, not the JSON, so the text is built once and used for
    // both signing and output.
    const QByteArray input = base64Url(QJsonDocument(m_header).toJson(QJsonDocument::Compact)) + '.' +
                             base64Url(QJsonDocument(m_claims).toJson(QJsonDocument::Compact));
    QByteArray signature;
    if (std::unique_ptr<SigningAlgorithm> signer = signerFor(m_algorithm)) {
        signer->setPrivateKey(privateKey);
        signature = base64Url(signer->sign(input));
    }
    // Only None may go out with an empty signature, as "header.claims.". An unknown number such as
    // 99 is named "none" in the header but still gives an empty string here, just like a failed
    // signing.
    if (signature.isEmpty() && m_algorithm != None)
        return QString();
    return QString::fromLatin1(input + '.' + signature);
}

} // namespace push_token_provider_impl

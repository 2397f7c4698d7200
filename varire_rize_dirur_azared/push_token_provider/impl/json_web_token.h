#pragma once

// A JSON Web Token in JWS compact form: Base64url of the header, of the claims and of the signature over the
// first two, joined by dots.

#include "private_key.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace push_token_provider_impl {

class JsonWebToken
{
public:
    // The "alg" names by number; any other number is "none" and has no signer.
    enum Algorithm : int { None = 0, ES256 = 1, ES384 = 2, ES512 = 3, RS256 = 4, RS384 = 5, RS512 = 6 };

    static QString algorithmName(int algorithm);

    int algorithm() const { return m_algorithm; }
    const QJsonObject &header() const { return m_header; }
    const QJsonObject &claims() const { return m_claims; }

    void setAlgorithm(int algorithm); // also the header "alg"
    void setKeyId(const QString &keyId); // the header "kid"
    void setIssuer(const QString &issuer);
    void setAudience(const QString &audience);
    void setIssuedAt(qint64 secsSinceEpoch);
    void setExpiration(qint64 secsSinceEpoch);
    void setClaim(const QString &name, const QJsonValue &value);

    // The token signed with the key; an unsigned token ("none") ends with its dot. Empty when signing fails.
    QString encode(const PrivateKey &privateKey) const;

private:
    int m_algorithm = None;
    QJsonObject m_header{{QStringLiteral("typ"), QStringLiteral("JWT")}};
    QJsonObject m_claims;
};

} // namespace push_token_provider_impl

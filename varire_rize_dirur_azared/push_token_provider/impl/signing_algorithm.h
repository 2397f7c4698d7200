#pragma once

// The signers of JSON Web Tokens: RSASSA-PKCS1-v1_5 and ECDSA over SHA-256, SHA-384 or SHA-512 with a private
// key. An empty signature means that signing failed (logged as a warning).

#include "private_key.h"

#include <QByteArray>

typedef struct evp_md_st EVP_MD;

namespace push_token_provider_impl {

class SigningAlgorithm
{
public:
    enum Digest : int { Sha256 = 0, Sha384 = 1, Sha512 = 2 };

    // Any digest value other than those above means SHA-256.
    explicit SigningAlgorithm(int digest);
    virtual ~SigningAlgorithm();

    virtual QByteArray sign(const QByteArray &data) = 0;

    void setPrivateKey(const PrivateKey &privateKey) { m_privateKey = privateKey; }

protected:
    // The signature in the key's own form (DER for ECDSA); empty after a failure. keyType: the EVP_PKEY type
    // that the key must have, so that a key of the other kind never signs under this algorithm's name.
    QByteArray digestSign(const QByteArray &data, int keyType) const;

    const PrivateKey &privateKey() const { return m_privateKey; }

private:
    const EVP_MD *m_digest;
    PrivateKey m_privateKey;
};

class RSA : public SigningAlgorithm
{
public:
    using SigningAlgorithm::SigningAlgorithm;
    QByteArray sign(const QByteArray &data) override;
};

class ECDSA : public SigningAlgorithm
{
public:
    using SigningAlgorithm::SigningAlgorithm;
    QByteArray sign(const QByteArray &data) override;

    // The DER signature as the fixed-size r || s that JWS uses, each half as long as the curve's field size;
    // empty when it does not decode or a part does not fit.
    QByteArray unpack(const QByteArray &derSignature) const;
};

} // namespace push_token_provider_impl

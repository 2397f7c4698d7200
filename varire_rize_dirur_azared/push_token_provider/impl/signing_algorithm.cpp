#include "signing_algorithm.h"

#include <QDebug>

#include <openssl/ecdsa.h>
#include <openssl/evp.h>

namespace push_token_provider_impl {

namespace {

const EVP_MD *digestFor(int digest)
{
    switch (digest) {
    case SigningAlgorithm::Sha384:
        return EVP_sha384();
    case SigningAlgorithm::Sha512:
        return EVP_sha512();
    default:
        return EVP_sha256();
    }
}

void warn(const char *text)
{
    qWarning().noquote() << QString::fromLatin1(text) + QStringLiteral("\n  ") + openSslErrorText();
}

} // namespace

SigningAlgorithm::SigningAlgorithm(int digest)
    : m_digest(digestFor(digest))
{
}

SigningAlgorithm::~SigningAlgorithm() = default;

QByteArray SigningAlgorithm::digestSign(const QByteArray &data, int keyType) const
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context) {
        warn("Can't create context.");
        return QByteArray();
    }
    if (EVP_DigestInit_ex(context.get(), m_digest, nullptr) != 1) {
        warn("Can't initialize context.");
        return QByteArray();
    }
    EVP_PKEY *key = m_privateKey.key();
    if (!key || EVP_PKEY_get_base_id(key) != keyType ||
        EVP_DigestSignInit(context.get(), nullptr, m_digest, nullptr, key) != 1) {
        warn("Can't init sign context.");
        return QByteArray();
    }
    if (EVP_DigestSignUpdate(context.get(), data.constData(), size_t(data.size())) != 1) {
        warn("Can't sign data.");
        return QByteArray();
    }
    size_t length = 0;
    if (EVP_DigestSignFinal(context.get(), nullptr, &length) != 1) {
        warn("Can't sign data.");
        return QByteArray();
    }
    if (length == 0)
        return QByteArray();
    QByteArray signature(qsizetype(length), Qt::Uninitialized);
    if (EVP_DigestSignFinal(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length) != 1) {
        warn("Can't sign data.");
        return QByteArray();
    }
    signature.resize(qsizetype(length));
    return signature;
}

QByteArray RSA::sign(const QByteArray &data)
{
    return digestSign(data, EVP_PKEY_RSA);
}

QByteArray ECDSA::sign(const QByteArray &data)
{
    const QByteArray der = digestSign(data, EVP_PKEY_EC);
    if (der.isEmpty())
        return QByteArray();
    return unpack(der);
}

QByteArray ECDSA::unpack(const QByteArray &derSignature) const
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(derSignature.constData());
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> signature(
        d2i_ECDSA_SIG(nullptr, &bytes, long(derSignature.size())), &ECDSA_SIG_free);
    const BIGNUM *r = nullptr;
    const BIGNUM *s = nullptr;
    if (signature)
        ECDSA_SIG_get0(signature.get(), &r, &s);
    if (!r || !s) {
        warn("Can't unpack DER-encoded signature.");
        return QByteArray();
    }
    const int size = privateKey().primeSize();
    const int rLength = BN_num_bytes(r);
    const int sLength = BN_num_bytes(s);
    // Also refuses a key of no curve (size 0): a part longer than its half would be written outside the result.
    if (size < rLength || size < sLength || size == 0) {
        qWarning().noquote() << QStringLiteral("Signature param sizes are inconsistent with the field prime size "
                                               "(p: %1, r: %2, s: %3).\n  ")
                                        .arg(size)
                                        .arg(rLength)
                                        .arg(sLength) +
                                    openSslErrorText();
        return QByteArray();
    }
    QByteArray result(2 * size, '\0');
    auto *out = reinterpret_cast<unsigned char *>(result.data());
    BN_bn2binpad(r, out, size);
    BN_bn2binpad(s, out + size, size);
    return result;
}

} // namespace push_token_provider_impl

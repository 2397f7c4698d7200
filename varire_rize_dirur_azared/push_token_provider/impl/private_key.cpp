/*
 * Reads a private key from PEM text through an in-memory OpenSSL BIO and derives the field size of
 * an elliptic-curve key. Failures are logged with OpenSSL's own error text, and a held key is
 * replaced only after the new one has parsed.
 */
#include "private_key.h"

#include <QDebug>

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>

namespace push_token_provider_impl {

QString openSslErrorText()
{
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof(text));
    return QString::fromLatin1(text);
}

bool PrivateKey::loadFromString(const QString &pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio) {
        qCritical().noquote() << "Can't initialize private key BIO.\n  " + openSslErrorText();
        return false;
    }
    const QByteArray bytes = pem.toUtf8();
    // BIO_write returns zero or a negative number on failure, so one comparison covers both that
    // and a short write.
    if (BIO_write(bio.get(), bytes.constData(), int(bytes.size())) < int(bytes.size())) {
        qCritical().noquote() << "Can't write private key BIO.\n  " + openSslErrorText();
        return false;
    }
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    if (!key) {
        qCritical().noquote() << "PEM_read_bio_PrivateKey failed.\n  " + openSslErrorText();
        return false;
    }
    // The deleter is passed here because EVP_PKEY is an incomplete type; the previous key is freed
    // if no other copy shares it.
    m_key.reset(key, &EVP_PKEY_free);
    return true;
}

int PrivateKey::primeSize() const
{
    if (!m_key || EVP_PKEY_get_base_id(m_key.get()) != EVP_PKEY_EC) {
        qWarning().noquote() << "Key is not an Elliptic Curve key.\n  " + openSslErrorText();
        return 0;
    }
    // The degree of the named curve the key is on.
    char groupName[80] = {};
    size_t nameLength = 0;
    int nid = NID_undef;
    if (EVP_PKEY_get_group_name(m_key.get(), groupName, sizeof(groupName), &nameLength) == 1)
        nid = OBJ_txt2nid(groupName);
    std::unique_ptr<EC_GROUP, decltype(&EC_GROUP_free)> group(
        nid == NID_undef ? nullptr : EC_GROUP_new_by_curve_name(nid), &EC_GROUP_free);
    if (!group) {
        qWarning().noquote() << "Key is not an Elliptic Curve key.\n  " + openSslErrorText();
        return 0;
    }
    // Rounds bits up to whole bytes: 256 bits give 32, and 521 bits give (521 + 7) / 8 = 66.
    return (EC_GROUP_get_degree(group.get()) + 7) / 8;
}

} // namespace push_token_provider_impl

/*
 * Passes each call on to an AesCryptImpl owned by the object, which keeps the OpenSSL types out of
 * the public header.
 */
#include "aes_crypt.h"

#include "impl/aes_crypt_impl.h"

AesCrypt::AesCrypt()
    : m_impl(std::make_unique<qtaux_network_impl::AesCryptImpl>())
{
}

// Defined here because unique_ptr needs the complete AesCryptImpl to delete it, and the header
// only declares that class.
AesCrypt::~AesCrypt() = default;

QByteArray AesCrypt::encrypt(const QByteArray &data, const QByteArray &key)
{
    return m_impl->encrypt(data, key);
}

QByteArray AesCrypt::decrypt(const QByteArray &data, const QByteArray &key)
{
    return m_impl->decrypt(data, key);
}

qsizetype AesCrypt::encryptInto(QByteArrayView data, const QByteArray &key, char *out)
{
    return m_impl->encryptInto(data, key, out);
}

bool AesCrypt::setPaddingEnabled(bool enabled)
{
    return m_impl->setPaddingEnabled(enabled);
}

QByteArray AesCrypt::generateKey()
{
    return qtaux_network_impl::AesCryptImpl::generateKey();
}

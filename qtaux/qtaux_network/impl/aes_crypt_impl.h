#pragma once

#include <QByteArray>

#include <openssl/types.h>

namespace qtaux_network_impl {

// Holds one AES-256-CTR cipher context, set up once and re-keyed by every operation.
class AesCryptImpl
{
public:
    AesCryptImpl();
    ~AesCryptImpl();
    AesCryptImpl(const AesCryptImpl &) = delete;
    AesCryptImpl &operator=(const AesCryptImpl &) = delete;

    QByteArray encrypt(const QByteArray &data, const QByteArray &key);
    QByteArray decrypt(const QByteArray &data, const QByteArray &key);
    bool setPaddingEnabled(bool enabled);

    static QByteArray generateKey();

private:
    void cipherData(const QByteArray &data, const QByteArray &key, QByteArray *out, int encrypt);
    static void printError(const char *message);

    EVP_CIPHER_CTX *m_ctx = nullptr;
};

} // namespace qtaux_network_impl

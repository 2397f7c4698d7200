#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <openssl/types.h>

namespace qtaux_network_impl {

// Holds one AES-256-CTR cipher context, set up once. The key schedule stays in it until another key comes, so a
// caller that keeps one instance per key pays the key setup once and only the IV per operation.
class AesCryptImpl
{
public:
    AesCryptImpl();
    ~AesCryptImpl();
    AesCryptImpl(const AesCryptImpl &) = delete;
    AesCryptImpl &operator=(const AesCryptImpl &) = delete;

    QByteArray encrypt(const QByteArray &data, const QByteArray &key);
    QByteArray decrypt(const QByteArray &data, const QByteArray &key);
    qsizetype encryptInto(QByteArrayView data, const QByteArray &key, char *out);
    bool setPaddingEnabled(bool enabled);

    static QByteArray generateKey();

private:
    // Ciphers the data into out (room for 16 + data.size() bytes when encrypting); the bytes written, or -1.
    qsizetype cipherData(QByteArrayView data, const QByteArray &key, unsigned char *out, bool encrypt);
    bool setUp(const QByteArray &key, const unsigned char *iv);
    static void printError(const char *message);

    EVP_CIPHER_CTX *m_ctx = nullptr;
    // The key whose schedule the context holds; empty when none does (before the first use, after a failure).
    QByteArray m_installedKey;
};

} // namespace qtaux_network_impl

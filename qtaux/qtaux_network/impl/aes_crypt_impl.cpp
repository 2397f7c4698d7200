#include "aes_crypt_impl.h"

#include "openssl_default_provider.h"

#include <QDebug>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <limits>

namespace qtaux_network_impl {

namespace {

constexpr int kKeyLength = 32;
constexpr int kIvLength = 16;
// Room behind the processed bytes for what the final step may write (nothing in counter mode).
constexpr int kSpareLength = 32;

const EVP_CIPHER *cipher()
{
    return EVP_aes_256_ctr();
}

} // namespace

AesCryptImpl::AesCryptImpl()
{
    OpenSslDefaultProvider::ensureLoaded();
    m_ctx = EVP_CIPHER_CTX_new();
    if (m_ctx == nullptr) {
        printError("Failed to create cipher context.");
        return;
    }
    if (EVP_CipherInit_ex(m_ctx, cipher(), nullptr, nullptr, nullptr, 0) != 1)
        printError("Failed to init cipher context.");
}

AesCryptImpl::~AesCryptImpl()
{
    EVP_CIPHER_CTX_free(m_ctx);
}

QByteArray AesCryptImpl::encrypt(const QByteArray &data, const QByteArray &key)
{
    QByteArray result;
    cipherData(data, key, &result, 1);
    return result;
}

QByteArray AesCryptImpl::decrypt(const QByteArray &data, const QByteArray &key)
{
    QByteArray result;
    cipherData(data, key, &result, 0);
    return result;
}

void AesCryptImpl::cipherData(const QByteArray &data, const QByteArray &key, QByteArray *out, int encrypt)
{
    if (m_ctx == nullptr) {
        qCritical() << "m_ctx == nullptr";
        return;
    }
    if (key.size() != kKeyLength) {
        qCritical() << "Invalid crypt key size.";
        return;
    }
    if (data.isEmpty() || (encrypt == 0 && data.size() < kIvLength)) {
        qCritical() << "Insufficient input data";
        return;
    }
    // OpenSSL counts in int.
    if (data.size() > std::numeric_limits<int>::max() - kIvLength - kSpareLength) {
        qCritical() << "Input data too large:" << data.size();
        return;
    }

    QByteArray buffer(data.size() + kIvLength + kSpareLength, '\0');
    auto *bufferBytes = reinterpret_cast<unsigned char *>(buffer.data());
    const unsigned char *iv = nullptr;
    const unsigned char *input = nullptr;
    int inputLength = 0;
    int outputOffset = 0;
    if (encrypt != 0) {
        if (RAND_bytes(bufferBytes, kIvLength) != 1) {
            printError("Failed to generate IV");
            return;
        }
        iv = bufferBytes;
        input = reinterpret_cast<const unsigned char *>(data.constData());
        inputLength = int(data.size());
        outputOffset = kIvLength;
    } else {
        iv = reinterpret_cast<const unsigned char *>(data.constData());
        input = iv + kIvLength;
        inputLength = int(data.size()) - kIvLength;
    }

    if (EVP_CipherInit_ex(m_ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()), iv,
                          encrypt)
        != 1) {
        printError("Failed to init context with key and IV.");
        return;
    }
    int processed = 0;
    if (EVP_CipherUpdate(m_ctx, bufferBytes + outputOffset, &processed, input, inputLength) != 1) {
        printError("Failed to process data.");
        return;
    }
    int finalLength = 0;
    if (EVP_CipherFinal_ex(m_ctx, bufferBytes + outputOffset + processed, &finalLength) != 1) {
        printError("Failed to pad data.");
        return;
    }
    buffer.truncate(outputOffset + processed + finalLength);
    *out = std::move(buffer);
}

QByteArray AesCryptImpl::generateKey()
{
    QByteArray key(kKeyLength, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), kKeyLength) != 1) {
        printError("Failed to generate crypt key.");
        return QByteArray();
    }
    return key;
}

bool AesCryptImpl::setPaddingEnabled(bool enabled)
{
    if (m_ctx == nullptr) {
        qCritical() << "m_ctx == nullptr";
        return false;
    }
    if (EVP_CIPHER_CTX_set_padding(m_ctx, enabled ? 1 : 0) != 1) {
        printError("Failed to set padding mode.");
        return false;
    }
    return true;
}

void AesCryptImpl::printError(const char *message)
{
    const unsigned long code = ERR_peek_last_error();
    const char *reason = ERR_reason_error_string(code);
    qCritical("%s: %s (0x%08lx)", message, reason != nullptr ? reason : "", code);
}

} // namespace qtaux_network_impl

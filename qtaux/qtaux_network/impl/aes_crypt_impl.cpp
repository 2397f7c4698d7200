#include "aes_crypt_impl.h"

#include "openssl_default_provider.h"

#include <QDebug>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <limits>

namespace qtaux_network_impl {

namespace {

constexpr int kKeyLength = 32;
constexpr int kIvLength = 16;
// Room behind the processed bytes for what the final step may write. Counter mode is a stream mode and writes
// nothing there, which is why encryptInto needs no such room.
constexpr int kSpareLength = 32;

const EVP_CIPHER *cipher()
{
    return EVP_aes_256_ctr();
}

// IVs are drawn from the generator in blocks: one draw per 64 IVs instead of one per datagram, because every draw
// also asks the system for the process id (the generator's own check for a fork), which costs a system call per
// copy of a relayed voice frame. Each IV is still used once. A forked child must not hand out its parent's
// remaining IVs again, so a fork starts a new block.
constexpr int kAesIvsPerBlock = 64;
std::atomic<unsigned> s_aesIvForkGeneration{0};

struct AesIvBlock
{
    unsigned char bytes[kAesIvsPerBlock * kIvLength];
    int next = kAesIvsPerBlock;
    unsigned generation = 0;
};

bool takeAesIv(unsigned char *iv)
{
    static const bool forkHandlerInstalled = ::pthread_atfork(nullptr, nullptr, [] {
        s_aesIvForkGeneration.fetch_add(1, std::memory_order_relaxed);
    }) == 0;
    thread_local AesIvBlock block;
    const unsigned generation = s_aesIvForkGeneration.load(std::memory_order_relaxed);
    if (!forkHandlerInstalled)
        return RAND_bytes(iv, kIvLength) == 1;
    if (block.next == kAesIvsPerBlock || block.generation != generation) {
        if (RAND_bytes(block.bytes, sizeof block.bytes) != 1)
            return false;
        block.next = 0;
        block.generation = generation;
    }
    memcpy(iv, block.bytes + block.next * kIvLength, kIvLength);
    ++block.next;
    return true;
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
    if (EVP_CipherInit_ex(m_ctx, cipher(), nullptr, nullptr, nullptr, 1) != 1)
        printError("Failed to init cipher context.");
}

AesCryptImpl::~AesCryptImpl()
{
    EVP_CIPHER_CTX_free(m_ctx);
}

QByteArray AesCryptImpl::encrypt(const QByteArray &data, const QByteArray &key)
{
    QByteArray buffer;
    if (data.size() <= std::numeric_limits<int>::max() - kIvLength - kSpareLength)
        buffer.resize(data.size() + kIvLength + kSpareLength);
    const qsizetype written = cipherData(data, key, reinterpret_cast<unsigned char *>(buffer.data()), true);
    if (written < 0)
        return QByteArray();
    buffer.truncate(written);
    return buffer;
}

QByteArray AesCryptImpl::decrypt(const QByteArray &data, const QByteArray &key)
{
    QByteArray buffer;
    if (data.size() <= std::numeric_limits<int>::max() - kIvLength - kSpareLength)
        buffer.resize(data.size() + kSpareLength);
    const qsizetype written = cipherData(data, key, reinterpret_cast<unsigned char *>(buffer.data()), false);
    if (written < 0)
        return QByteArray();
    buffer.truncate(written);
    return buffer;
}

qsizetype AesCryptImpl::encryptInto(QByteArrayView data, const QByteArray &key, char *out)
{
    return cipherData(data, key, reinterpret_cast<unsigned char *>(out), true);
}

bool AesCryptImpl::setUp(const QByteArray &key, const unsigned char *iv)
{
    // Counter mode deciphers by ciphering again, so the context always runs forwards: one key schedule serves
    // both directions, and a key already installed needs only the new IV.
    const bool keyInstalled = !m_installedKey.isEmpty() && key == m_installedKey;
    if (EVP_CipherInit_ex(m_ctx, nullptr, nullptr,
                          keyInstalled ? nullptr : reinterpret_cast<const unsigned char *>(key.constData()), iv, 1)
        != 1) {
        m_installedKey.clear();
        printError("Failed to init context with key and IV.");
        return false;
    }
    if (!keyInstalled)
        m_installedKey = key;
    return true;
}

qsizetype AesCryptImpl::cipherData(QByteArrayView data, const QByteArray &key, unsigned char *out, bool encrypt)
{
    if (m_ctx == nullptr) {
        qCritical() << "m_ctx == nullptr";
        return -1;
    }
    if (key.size() != kKeyLength) {
        qCritical() << "Invalid crypt key size.";
        return -1;
    }
    if (data.isEmpty() || (!encrypt && data.size() < kIvLength)) {
        qCritical() << "Insufficient input data";
        return -1;
    }
    // OpenSSL counts in int.
    if (data.size() > std::numeric_limits<int>::max() - kIvLength - kSpareLength) {
        qCritical() << "Input data too large:" << data.size();
        return -1;
    }

    const unsigned char *iv = nullptr;
    const unsigned char *input = nullptr;
    int inputLength = 0;
    int outputOffset = 0;
    if (encrypt) {
        if (!takeAesIv(out)) {
            printError("Failed to generate IV");
            return -1;
        }
        iv = out;
        input = reinterpret_cast<const unsigned char *>(data.data());
        inputLength = int(data.size());
        outputOffset = kIvLength;
    } else {
        iv = reinterpret_cast<const unsigned char *>(data.data());
        input = iv + kIvLength;
        inputLength = int(data.size()) - kIvLength;
    }

    if (!setUp(key, iv))
        return -1;
    int processed = 0;
    if (inputLength > 0 && EVP_CipherUpdate(m_ctx, out + outputOffset, &processed, input, inputLength) != 1) {
        m_installedKey.clear();
        printError("Failed to process data.");
        return -1;
    }
    int finalLength = 0;
    if (EVP_CipherFinal_ex(m_ctx, out + outputOffset + processed, &finalLength) != 1) {
        m_installedKey.clear();
        printError("Failed to pad data.");
        return -1;
    }
    return outputOffset + processed + finalLength;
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

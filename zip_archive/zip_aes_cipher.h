#pragma once

#include "zip_cipher.h"

#include <cstddef>
#include <cstdint>
#include <memory>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;
typedef struct evp_mac_ctx_st EVP_MAC_CTX;

// HMAC-SHA1 (RFC 2104) over OpenSSL.
class ZipHmacSha1
{
public:
    static constexpr size_t digestLength = 20;

    ZipHmacSha1();
    ~ZipHmacSha1();
    ZipHmacSha1(const ZipHmacSha1&) = delete;
    ZipHmacSha1& operator=(const ZipHmacSha1&) = delete;

    void init(const uint8_t* key, size_t keyLength);
    void update(const uint8_t* data, size_t length);
    // Writes the first length bytes (at most 20) of the code.
    void finish(uint8_t* out, size_t length);

private:
    EVP_MAC_CTX* m_context = nullptr;
};

// PBKDF2 (RFC 2898) with HMAC-SHA1.
void zipPbkdf2HmacSha1(const uint8_t* password, size_t passwordLength, const uint8_t* salt, size_t saltLength,
                       unsigned iterations, uint8_t* out, size_t outLength);
void zipSha1(const uint8_t* data, size_t length, uint8_t digest[20]);
// Cryptographically strong random bytes for salts and encryption headers.
void zipRandomBytes(uint8_t* out, size_t length);

// AES in the counter mode of the WinZip AES format: a little-endian counter in the first 8 bytes of the
// block, starting at 1; the position in the keystream carries over between calls.
class ZipAesCounterMode
{
public:
    ZipAesCounterMode(const uint8_t* key, size_t keyLength);
    ~ZipAesCounterMode();
    ZipAesCounterMode(const ZipAesCounterMode&) = delete;
    ZipAesCounterMode& operator=(const ZipAesCounterMode&) = delete;

    void apply(uint8_t* buffer, size_t size);

private:
    void refill();

    static constexpr size_t blocksPerBatch = 64;
    EVP_CIPHER_CTX* m_context = nullptr;
    uint8_t m_counter[16] = {};
    uint8_t m_keystream[16 * blocksPerBatch] = {};
    size_t m_position = sizeof m_keystream;
};

// WinZip AES encryption (AE-1 and AE-2): PBKDF2-derived keys, a 2-byte password verifier and a
// 10-byte authentication code over the encrypted data.
class ZipAesCipher : public ZipCipher
{
public:
    static constexpr uint32_t verifierLength = 2;
    static constexpr uint32_t codeLength = 10;
    static constexpr unsigned iterations = 1000;

    explicit ZipAesCipher(int strength);
    ~ZipAesCipher() override;

    bool initDecode(const ZipBuffer& password, ZipEntryHeader& header, ZipVolumeStore& store) override;
    void initEncode(const ZipBuffer& password, ZipEntryHeader& header, ZipVolumeStore& store) override;
    void decode(uint8_t* buffer, uint32_t size) override;
    void encode(uint8_t* buffer, uint32_t size) override;
    void finishDecode(ZipEntryHeader& header, ZipVolumeStore& store) override;
    void finishEncode(ZipEntryHeader& header, ZipVolumeStore& store) override;
    bool canHandle(int encryptionMethod) const override { return encryptionMethod >= 1 && encryptionMethod <= 3; }
    virtual std::unique_ptr<ZipAesCounterMode> createAesContext(const uint8_t* key, uint32_t keyLength,
                                                                bool forEncryption);

    static uint32_t saltLength(int strength) { return 4 + 4 * static_cast<uint32_t>(strength); }
    static uint32_t keyLength(int strength) { return 8 + 8 * static_cast<uint32_t>(strength); }
    int strength() const { return m_strength; }

private:
    // Derives the keys; returns the password verifier.
    uint16_t deriveKeys(const ZipBuffer& password, const uint8_t* salt);

    std::unique_ptr<ZipAesCounterMode> m_aes;
    int m_strength;
    ZipHmacSha1 m_hmac;
};

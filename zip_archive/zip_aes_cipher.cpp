/*
 * Encrypts, decrypts and authenticates WinZip AES entries over OpenSSL. The init methods turn the
 * password and a salt into an AES key, an HMAC key and a two-byte verifier; encode and decode then
 * XOR the data with a keystream while the HMAC runs over the encrypted form; the finish methods
 * write or check the shortened code. Keystream position and HMAC state live in the object, so an
 * entry needs init, its data in file order, then finish.
 */
#include "zip_aes_cipher.h"

#include "zip_buffer.h"
#include "zip_entry_header.h"
#include "zip_error.h"
#include "zip_volume_store.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <cstring>

ZipHmacSha1::ZipHmacSha1() = default;

ZipHmacSha1::~ZipHmacSha1()
{
    EVP_MAC_CTX_free(m_context);
}

void ZipHmacSha1::init(const uint8_t* key, size_t keyLength)
{
    static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX_free(m_context);
    m_context = mac ? EVP_MAC_CTX_new(mac) : nullptr;
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    // EVP_MAC_init reads a null key as no key given, so an empty key still needs a valid pointer.
    static const uint8_t emptyKey = 0;
    if (!m_context || EVP_MAC_init(m_context, keyLength ? key : &emptyKey, keyLength, params) != 1)
        ZipError::throwException(ZipError::InternalError);
}

void ZipHmacSha1::update(const uint8_t* data, size_t length)
{
    if (length && EVP_MAC_update(m_context, data, length) != 1)
        ZipError::throwException(ZipError::InternalError);
}

void ZipHmacSha1::finish(uint8_t* out, size_t length)
{
    // The full 20-byte code lands here first, since the caller's buffer may hold only the 10 bytes
    // it asks for.
    uint8_t digest[EVP_MAX_MD_SIZE];
    size_t produced = 0;
    if (EVP_MAC_final(m_context, digest, &produced, sizeof digest) != 1 || produced < length)
        ZipError::throwException(ZipError::InternalError);
    std::memcpy(out, digest, length);
}

void zipPbkdf2HmacSha1(const uint8_t* password, size_t passwordLength, const uint8_t* salt, size_t saltLength,
                       unsigned iterations, uint8_t* out, size_t outLength)
{
    static const char emptyPassword = 0;
    const char* pass = passwordLength ? reinterpret_cast<const char*>(password) : &emptyPassword;
    if (PKCS5_PBKDF2_HMAC_SHA1(pass, static_cast<int>(passwordLength), salt, static_cast<int>(saltLength),
                               static_cast<int>(iterations), static_cast<int>(outLength), out)
        != 1)
        ZipError::throwException(ZipError::InternalError);
}

void zipSha1(const uint8_t* data, size_t length, uint8_t digest[20])
{
    unsigned produced = 0;
    if (EVP_Digest(data, length, digest, &produced, EVP_sha1(), nullptr) != 1)
        ZipError::throwException(ZipError::InternalError);
}

void zipRandomBytes(uint8_t* out, size_t length)
{
    if (RAND_bytes(out, static_cast<int>(length)) != 1)
        ZipError::throwException(ZipError::InternalError);
}

ZipAesCounterMode::ZipAesCounterMode(const uint8_t* key, size_t keyLength)
{
    // ECB serves as the bare block function: OpenSSL's own counter mode counts big-endian, while
    // this format counts little-endian, so refill builds the counter blocks itself.
    const EVP_CIPHER* cipher = keyLength == 16   ? EVP_aes_128_ecb()
                               : keyLength == 24 ? EVP_aes_192_ecb()
                               : keyLength == 32 ? EVP_aes_256_ecb()
                                                 : nullptr;
    if (!cipher)
        ZipError::throwException(ZipError::Generic);
    m_context = EVP_CIPHER_CTX_new();
    if (!m_context || EVP_EncryptInit_ex(m_context, cipher, nullptr, key, nullptr) != 1
        || EVP_CIPHER_CTX_set_padding(m_context, 0) != 1) {
        // The destructor does not run when a constructor throws, so the context is freed here.
        EVP_CIPHER_CTX_free(m_context);
        ZipError::throwException(ZipError::InternalError);
    }
}

ZipAesCounterMode::~ZipAesCounterMode()
{
    EVP_CIPHER_CTX_free(m_context);
}

void ZipAesCounterMode::refill()
{
    uint8_t counters[sizeof m_keystream];
    for (size_t block = 0; block < blocksPerBatch; ++block) {
        // Adds one with carry from the lowest byte: FF 00 becomes 00 01, that is 255 to 256.
        // Incrementing before the copy makes the first block use 1.
        for (int i = 0; i < 8; ++i) {
            if (++m_counter[i] != 0)
                break;
        }
        std::memcpy(counters + 16 * block, m_counter, 16);
    }
    int produced = 0;
    if (EVP_EncryptUpdate(m_context, m_keystream, &produced, counters, sizeof counters) != 1
        || produced != static_cast<int>(sizeof counters))
        ZipError::throwException(ZipError::InternalError);
    m_position = 0;
}

// XOR undoes itself, so this one routine serves both directions. Calls may split the data
// anywhere: after 1000 bytes, a call for 100 uses the last 24 of the 1024-byte batch, refills, and
// takes 76 more.
void ZipAesCounterMode::apply(uint8_t* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        if (m_position == sizeof m_keystream)
            refill();
        const size_t n = std::min(size - done, sizeof m_keystream - m_position);
        const uint8_t* stream = m_keystream + m_position;
        for (size_t i = 0; i < n; ++i)
            buffer[done + i] ^= stream[i];
        m_position += n;
        done += n;
    }
}

ZipAesCipher::ZipAesCipher(int strength) : m_strength(strength)
{
    // The fixed arrays below rely on this range: strength 3 needs the full 16-byte salt and 66
    // derived bytes.
    if (strength < 1 || strength > 3)
        ZipError::throwException(ZipError::Generic);
}

ZipAesCipher::~ZipAesCipher() = default;

std::unique_ptr<ZipAesCounterMode> ZipAesCipher::createAesContext(const uint8_t* key, uint32_t keyLength, bool)
{
    // Counter mode only ever encrypts counter blocks, in both directions.
    return std::make_unique<ZipAesCounterMode>(key, keyLength);
}

// Splits one PBKDF2 output into AES key, HMAC key and verifier. Strength 1 derives 34 bytes: 0 to
// 15, 16 to 31, and 32 to 33.
uint16_t ZipAesCipher::deriveKeys(const ZipBuffer& password, const uint8_t* salt)
{
    const uint32_t keyBytes = keyLength(m_strength);
    uint8_t derived[2 * 32 + 2];
    const uint32_t derivedLength = 2 * keyBytes + verifierLength;
    zipPbkdf2HmacSha1(password.data(), password.size(), salt, saltLength(m_strength), iterations, derived,
                      derivedLength);
    m_aes = createAesContext(derived, keyBytes, true);
    m_hmac.init(derived + keyBytes, keyBytes);
    const uint16_t verifier = static_cast<uint16_t>(derived[2 * keyBytes] | (derived[2 * keyBytes + 1] << 8));
    OPENSSL_cleanse(derived, sizeof derived);
    return verifier;
}

// False means a wrong password. True is only a strong hint, as about one wrong password in 65536
// matches two bytes; finishDecode's code settles it.
bool ZipAesCipher::initDecode(const ZipBuffer& password, ZipEntryHeader&, ZipVolumeStore& store)
{
    m_aes.reset();
    uint8_t salt[16];
    store.read(salt, saltLength(m_strength), false);
    const uint16_t verifier = deriveKeys(password, salt);
    uint8_t stored[verifierLength];
    store.read(stored, verifierLength, false);
    return static_cast<uint16_t>(stored[0] | (stored[1] << 8)) == verifier;
}

void ZipAesCipher::initEncode(const ZipBuffer& password, ZipEntryHeader& header, ZipVolumeStore& store)
{
    m_aes.reset();
    uint8_t saltAndVerifier[16 + verifierLength];
    const uint32_t salt = saltLength(m_strength);
    // The counter restarts at 1 for every entry, so a repeated password needs a fresh salt to get
    // a different keystream.
    zipRandomBytes(saltAndVerifier, salt);
    const uint16_t verifier = deriveKeys(password, saltAndVerifier);
    saltAndVerifier[salt] = static_cast<uint8_t>(verifier);
    saltAndVerifier[salt + 1] = static_cast<uint8_t>(verifier >> 8);
    store.write(saltAndVerifier, salt + verifierLength, false);
    header.setCompressedSize(header.compressedSize() + salt + verifierLength);
}

void ZipAesCipher::decode(uint8_t* buffer, uint32_t size)
{
    // The code covers the encrypted bytes, so they are hashed before being decrypted in place;
    // encode does the reverse.
    m_hmac.update(buffer, size);
    m_aes->apply(buffer, size);
}

void ZipAesCipher::encode(uint8_t* buffer, uint32_t size)
{
    m_aes->apply(buffer, size);
    m_hmac.update(buffer, size);
}

// Reads the code from the store's present position, so the entry's compressed data must be
// consumed first.
void ZipAesCipher::finishDecode(ZipEntryHeader&, ZipVolumeStore& store)
{
    uint8_t expected[codeLength];
    m_hmac.finish(expected, codeLength);
    uint8_t stored[codeLength];
    store.read(stored, codeLength, false);
    if (CRYPTO_memcmp(expected, stored, codeLength) != 0)
        store.throwError(ZipError::BadAuthCode);
}

void ZipAesCipher::finishEncode(ZipEntryHeader& header, ZipVolumeStore& store)
{
    uint8_t code[codeLength];
    m_hmac.finish(code, codeLength);
    store.write(code, codeLength, false);
    header.setCompressedSize(header.compressedSize() + codeLength);
}

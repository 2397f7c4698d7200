/*
 * Chooses the cipher for an entry and implements the traditional ZIP stream cipher. Three 32-bit
 * keys, seeded from the password, yield one keystream byte at a time and are then stirred with the
 * plain byte. The encryption header runs through the same keys before the data, so bytes must be
 * processed once each and in file order.
 */
#include "zip_cipher.h"

#include "zip_aes_cipher.h"
#include "zip_buffer.h"
#include "zip_entry_header.h"
#include "zip_error.h"
#include "zip_volume_store.h"

#include <openssl/rand.h>
#include <zlib.h>

namespace {

const z_crc_t* crcTable()
{
    static const z_crc_t* table = get_crc_table();
    return table;
}

// One raw table step, without the inversions zlib's crc32 applies before and after, which the
// cipher must not have.
inline uint32_t crcStep(uint32_t crc, uint8_t byte)
{
    return (crc >> 8) ^ static_cast<uint32_t>(crcTable()[(crc ^ byte) & 0xFF]);
}

} // namespace

void ZipCipher::finishDecode(ZipEntryHeader&, ZipVolumeStore&) {}

void ZipCipher::finishEncode(ZipEntryHeader&, ZipVolumeStore&) {}

bool ZipCipher::canHandle(int) const
{
    return false;
}

// Null means no encryption. Values outside 1 to 3 otherwise all select the traditional cipher.
std::unique_ptr<ZipCipher> ZipCipher::create(int encryptionMethod)
{
    if (encryptionMethod == ZipEntryHeader::EncryptionNone)
        return nullptr;
    if (encryptionMethod >= 1 && encryptionMethod <= 3)
        return std::make_unique<ZipAesCipher>(encryptionMethod);
    return std::make_unique<ZipTraditionalCipher>();
}

// Bytes that encryption adds to an entry: AES strength 1 gives 8 + 2 + 10 = 20, strength 3 gives
// 28.
uint32_t ZipCipher::encryptedInfoSize(int encryptionMethod)
{
    if (encryptionMethod == ZipEntryHeader::EncryptionTraditional)
        return ZipTraditionalCipher::headerSize;
    if (encryptionMethod >= 1 && encryptionMethod <= 3)
        return ZipAesCipher::saltLength(encryptionMethod) + ZipAesCipher::verifierLength + ZipAesCipher::codeLength;
    return 0;
}

void ZipTraditionalCipher::initKeys(const ZipBuffer& password)
{
    m_keys[0] = 0x12345678;
    m_keys[1] = 0x23456789;
    m_keys[2] = 0x34567890;
    for (uint32_t i = 0; i < password.size(); ++i)
        updateKeys(password[i]);
}

void ZipTraditionalCipher::updateKeys(uint8_t plain)
{
    // The order matters: each key mixes in the value just computed for the one before it.
    m_keys[0] = crcStep(m_keys[0], plain);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
    m_keys[2] = crcStep(m_keys[2], static_cast<uint8_t>(m_keys[1] >> 24));
}

uint8_t ZipTraditionalCipher::keystreamByte() const
{
    const uint32_t t = (m_keys[2] & 0xFFFF) | 2;
    return static_cast<uint8_t>(((t * (t ^ 1)) >> 8) & 0xFF);
}

bool ZipTraditionalCipher::initDecode(const ZipBuffer& password, ZipEntryHeader& header, ZipVolumeStore& store)
{
    initKeys(password);
    uint8_t encryptionHeader[headerSize];
    store.read(encryptionHeader, headerSize, false);
    decode(encryptionHeader, headerSize);
    const uint8_t check = (header.flag() & 0x08) ? static_cast<uint8_t>(header.modTime() >> 8)
                                                 : static_cast<uint8_t>(header.crc32() >> 24);
    // Only one byte is compared, so about one wrong password in 256 passes. With flag bit 3 set
    // and time 0x6123 the expected byte is 0x61.
    return encryptionHeader[headerSize - 1] == check;
}

void ZipTraditionalCipher::initEncode(const ZipBuffer& password, ZipEntryHeader& header, ZipVolumeStore& store)
{
    initKeys(password);
    uint8_t encryptionHeader[headerSize];
    if (RAND_bytes(encryptionHeader, headerSize - 2) != 1)
        store.throwError(ZipError::InternalError);
    // The check bytes come from the time, as the entry's CRC is not known before it is compressed;
    // such an entry carries a data descriptor (flag bit 3).
    encryptionHeader[headerSize - 2] = static_cast<uint8_t>(header.modTime());
    encryptionHeader[headerSize - 1] = static_cast<uint8_t>(header.modTime() >> 8);
    encode(encryptionHeader, headerSize);
    store.write(encryptionHeader, headerSize, false);
    header.setCompressedSize(header.compressedSize() + headerSize);
}

void ZipTraditionalCipher::decode(uint8_t* buffer, uint32_t size)
{
    for (uint32_t i = 0; i < size; ++i) {
        const uint8_t plain = buffer[i] ^ keystreamByte();
        // The keys advance on the plain byte, so decryption has to recover it first; encode saves
        // it before overwriting.
        updateKeys(plain);
        buffer[i] = plain;
    }
}

void ZipTraditionalCipher::encode(uint8_t* buffer, uint32_t size)
{
    for (uint32_t i = 0; i < size; ++i) {
        const uint8_t plain = buffer[i];
        buffer[i] = plain ^ keystreamByte();
        updateKeys(plain);
    }
}

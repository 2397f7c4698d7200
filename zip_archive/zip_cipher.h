#pragma once

#include <cstdint>
#include <memory>

class ZipBuffer;
class ZipEntryHeader;
class ZipVolumeStore;

// Decrypts an encrypted entry while it is extracted, and encrypts one while it is stored.
class ZipCipher
{
public:
    virtual bool initDecode(const ZipBuffer& password, ZipEntryHeader& header, ZipVolumeStore& store) = 0;
    virtual void initEncode(const ZipBuffer& password, ZipEntryHeader& header, ZipVolumeStore& store) = 0;
    virtual void decode(uint8_t* buffer, uint32_t size) = 0;
    virtual void encode(uint8_t* buffer, uint32_t size) = 0;
    virtual void finishDecode(ZipEntryHeader& header, ZipVolumeStore& store);
    virtual void finishEncode(ZipEntryHeader& header, ZipVolumeStore& store);
    virtual bool canHandle(int encryptionMethod) const;
    virtual ~ZipCipher() = default;

    // None for 255, AES for 1 to 3, traditional encryption for any other method.
    static std::unique_ptr<ZipCipher> create(int encryptionMethod);
    // The bytes of the compressed size that are no compressed data: headers, salts and codes.
    static uint32_t encryptedInfoSize(int encryptionMethod);
};

// The traditional PKWARE encryption: three keys updated with the CRC-32 of the plain bytes.
class ZipTraditionalCipher : public ZipCipher
{
public:
    static constexpr uint32_t headerSize = 12;

    bool initDecode(const ZipBuffer& password, ZipEntryHeader& header, ZipVolumeStore& store) override;
    void initEncode(const ZipBuffer& password, ZipEntryHeader& header, ZipVolumeStore& store) override;
    void decode(uint8_t* buffer, uint32_t size) override;
    void encode(uint8_t* buffer, uint32_t size) override;
    bool canHandle(int encryptionMethod) const override { return encryptionMethod == 0; }

    void initKeys(const ZipBuffer& password);
    uint32_t key(int index) const { return m_keys[index]; }

private:
    void updateKeys(uint8_t plain);
    uint8_t keystreamByte() const;

    uint32_t m_keys[3] = {0x12345678, 0x23456789, 0x34567890};
};

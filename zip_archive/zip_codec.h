#pragma once

#include "zip_buffer.h"

#include <cstdint>
#include <map>
#include <memory>

class ZipCipher;
class ZipEntryHeader;
class ZipVolumeStore;

// Turns the stored bytes of one entry into its uncompressed bytes (and back on the write side): reads
// the compressed data in chunks, lets the cipher decrypt them and keeps the CRC-32 of what it delivers.
class ZipCodec
{
public:
    class Options
    {
    public:
        enum Type { None = 0, Deflate = 1, Bzip2 = 2 };
        static constexpr uint32_t defaultBufferSize = 131072;

        virtual int optionsType() const { return None; }
        virtual Options* clone() const { return new Options(*this); }
        virtual ~Options() = default;

        uint32_t m_bufferSize = defaultBufferSize;
    };
    using OptionsMap = std::map<int, std::unique_ptr<Options>>;

    explicit ZipCodec(ZipVolumeStore& store);
    ZipCodec(const ZipCodec&) = delete;
    ZipCodec& operator=(const ZipCodec&) = delete;

    virtual bool canProcess(int method) const = 0;
    virtual void initCompression(int level, ZipEntryHeader* header, ZipCipher* cipher);
    virtual void initDecompression(ZipEntryHeader* header, ZipCipher* cipher);
    virtual void compress(const void* buffer, uint32_t size) = 0;
    virtual uint32_t decompress(void* buffer, uint32_t size) = 0;
    virtual void finishCompression(bool afterException);
    virtual void finishDecompression(bool afterException);
    virtual const Options* options() const { return nullptr; }
    virtual void updateOptions(const Options& options);
    virtual ~ZipCodec();
    virtual int convertLibError(int libraryCode) const { return libraryCode; }

    // A deflate codec for methods 0 and 8, a bzip2 codec for 12, none for any other method.
    static std::unique_ptr<ZipCodec> create(int method, ZipVolumeStore& store);
    void applyRegisteredOptions(const OptionsMap& registered);

    uint64_t uncompressedLeft() const { return m_uncompressedLeft; }
    uint64_t compressedLeft() const { return m_compressedLeft; }
    uint32_t crc32() const { return m_crc32; }

protected:
    [[noreturn]] void throwError(int code) const;
    uint32_t bufferSize() const;
    // Reads the next chunk of compressed data into the buffer and decrypts it; returns its length.
    uint32_t readCompressedChunk();
    // Encrypts and writes the first size bytes of the buffer.
    void writeBuffer(uint32_t size);
    void updateCrc(const uint8_t* data, uint32_t size);

    ZipVolumeStore& m_store;
    ZipBuffer m_buffer;
    ZipCipher* m_cipher = nullptr;
    ZipEntryHeader* m_header = nullptr;
    uint64_t m_uncompressedLeft = 0;
    uint64_t m_compressedLeft = 0;
    uint32_t m_crc32 = 0;
};

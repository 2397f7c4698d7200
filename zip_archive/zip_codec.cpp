/*
 * Holds what the codecs have in common: choosing one by method, setting up the buffer and counters
 * for an entry, and moving chunks between the store and the buffer through the optional cipher. A
 * derived codec calls the init functions here first, then works on m_buffer with
 * readCompressedChunk or writeBuffer. The header and the cipher are kept as plain pointers, so
 * they must outlive the work on the entry.
 */
#include "zip_codec.h"

#include "zip_bzip2_codec.h"
#include "zip_cipher.h"
#include "zip_deflate_codec.h"
#include "zip_entry_header.h"
#include "zip_error.h"
#include "zip_volume_store.h"

#include <algorithm>
#include <zlib.h>

ZipCodec::ZipCodec(ZipVolumeStore& store) : m_store(store) {}

ZipCodec::~ZipCodec() = default;

std::unique_ptr<ZipCodec> ZipCodec::create(int method, ZipVolumeStore& store)
{
    if (method == 0 || method == 8)
        return std::make_unique<zip_codecs::ZipDeflateCodec>(store);
    if (method == 12)
        return std::make_unique<zip_codecs::ZipBzip2Codec>(store);
    return nullptr;
}

// Options are looked up by the type of the codec's own options; a codec without options, or a type
// with no registered entry, keeps its settings.
void ZipCodec::applyRegisteredOptions(const OptionsMap& registered)
{
    const Options* own = options();
    if (!own)
        return;
    const auto found = registered.find(own->optionsType());
    if (found != registered.end() && found->second)
        updateOptions(*found->second);
}

void ZipCodec::updateOptions(const Options&) {}

void ZipCodec::throwError(int code) const
{
    ZipError::throwException(code, m_store.isClosed() ? std::wstring() : m_store.filePath());
}

// A configured size of zero falls back to the default, so the chunk loops don't get an empty
// buffer.
uint32_t ZipCodec::bufferSize() const
{
    const Options* own = options();
    return own && own->m_bufferSize ? own->m_bufferSize : Options::defaultBufferSize;
}

void ZipCodec::initCompression(int, ZipEntryHeader* header, ZipCipher* cipher)
{
    m_buffer.allocate(bufferSize());
    m_header = header;
    m_cipher = cipher;
    m_compressedLeft = 0;
    m_uncompressedLeft = 0;
}

void ZipCodec::initDecompression(ZipEntryHeader* header, ZipCipher* cipher)
{
    m_buffer.allocate(bufferSize());
    m_header = header;
    m_cipher = cipher;
    const uint64_t overhead = ZipCipher::encryptedInfoSize(header->encryptionMethod());
    // With 12 bytes of overhead a compressed size of 112 leaves 100, and one of 10 leaves 0
    // instead of wrapping around.
    m_compressedLeft = header->compressedSize() > overhead ? header->compressedSize() - overhead : 0;
    m_uncompressedLeft = header->uncompressedSize();
    m_crc32 = 0;
}

void ZipCodec::finishCompression(bool) {}

void ZipCodec::finishDecompression(bool) {}

uint32_t ZipCodec::readCompressedChunk()
{
    const auto size = static_cast<uint32_t>(std::min<uint64_t>(m_compressedLeft, m_buffer.size()));
    if (size == 0)
        return 0;
    // The cipher decrypts in place and chunk by chunk, so chunks must be read in stored order and
    // none twice. A return of 0 means the entry's data is used up.
    m_store.read(m_buffer.data(), size, false);
    if (m_cipher)
        m_cipher->decode(m_buffer.data(), size);
    m_compressedLeft -= size;
    return size;
}

void ZipCodec::writeBuffer(uint32_t size)
{
    if (size == 0)
        return;
    // Encryption overwrites the plain bytes in the buffer, so they can't be used after this call.
    if (m_cipher)
        m_cipher->encode(m_buffer.data(), size);
    m_store.write(m_buffer.data(), size, false);
}

void ZipCodec::updateCrc(const uint8_t* data, uint32_t size)
{
    m_crc32 = static_cast<uint32_t>(::crc32(m_crc32, data, size));
}

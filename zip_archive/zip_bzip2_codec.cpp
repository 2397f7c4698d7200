/*
 * Packs and unpacks bzip2 data through libbzip2, with one stream object used for either direction.
 * Each init call closes a leftover stream, resets the structure and opens a new one; data calls
 * move bytes through m_buffer, which holds compressed input when unpacking and compressed output
 * when packing; the finish calls close the stream and release memory. The CRC is taken over the
 * plain bytes in both directions.
 */
#include "zip_bzip2_codec.h"

#include "zip_entry_header.h"
#include "zip_error.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace zip_codecs {

namespace {

void* bzAlloc(void* opaque, int items, int size)
{
    // A negative count cast to size_t would become a huge request; null makes the library report a
    // memory error.
    if (items < 0 || size < 0)
        return nullptr;
    return ZipStreamCodec::allocate(opaque, static_cast<size_t>(items), static_cast<size_t>(size));
}

void bzFree(void* opaque, void* block)
{
    ZipStreamCodec::free(opaque, block);
}

} // namespace

ZipBzip2Codec::ZipBzip2Codec(ZipVolumeStore& store) : ZipStreamCodec(store) {}

ZipBzip2Codec::~ZipBzip2Codec()
{
    endStream();
}

void ZipBzip2Codec::updateOptions(const ZipCodec::Options& options)
{
    m_options.m_bufferSize = options.m_bufferSize;
    // The casts let a caller pass a less specific options object; settings it lacks keep their
    // present values.
    if (const auto* stream = dynamic_cast<const ZipStreamCodec::Options*>(&options))
        m_options.m_useMemoryList = stream->m_useMemoryList;
    if (const auto* bzip2 = dynamic_cast<const Options*>(&options))
        m_options.m_smallMemory = bzip2->m_smallMemory;
}

int ZipBzip2Codec::convertLibError(int libraryCode) const
{
    switch (libraryCode) {
    case BZ_SEQUENCE_ERROR: return ZipError::BzSequenceError;
    case BZ_PARAM_ERROR: return ZipError::BzParamError;
    case BZ_MEM_ERROR: return ZipError::BzMemError;
    case BZ_DATA_ERROR: return ZipError::BzDataError;
    case BZ_DATA_ERROR_MAGIC: return ZipError::BzDataErrorMagic;
    case BZ_IO_ERROR: return ZipError::BzIoError;
    case BZ_UNEXPECTED_EOF: return ZipError::BzUnexpectedEof;
    case BZ_OUTBUFF_FULL: return ZipError::BzOutbuffFull;
    case BZ_CONFIG_ERROR: return ZipError::BzConfigError;
    default: return ZipError::Generic;
    }
}

void ZipBzip2Codec::prepareStream()
{
    std::memset(&m_stream, 0, sizeof m_stream);
    m_stream.bzalloc = bzAlloc;
    m_stream.bzfree = bzFree;
    m_stream.opaque = m_options.m_useMemoryList ? static_cast<void*>(&m_memory) : nullptr;
}

void ZipBzip2Codec::endStream()
{
    if (!m_streamActive)
        return;
    if (m_compressing)
        BZ2_bzCompressEnd(&m_stream);
    else
        BZ2_bzDecompressEnd(&m_stream);
    m_streamActive = false;
}

void ZipBzip2Codec::initDecompression(ZipEntryHeader* header, ZipCipher* cipher)
{
    ZipCodec::initDecompression(header, cipher);
    m_finished = false;
    // Has to run before prepareStream, which zeroes the library's state pointer, and before
    // m_compressing changes, as that picks the matching end function.
    endStream();
    prepareStream();
    const int code = BZ2_bzDecompressInit(&m_stream, 0, m_options.m_smallMemory ? 1 : 0);
    if (!isLibCodeOk(code))
        throwError(convertLibError(code));
    m_streamActive = true;
    m_compressing = false;
}

// Fills up to size bytes, capped by what the entry still has to deliver; a request of 65536 with
// 300 left yields at most 300. Zero comes back once the stream has ended, or for a zero size.
uint32_t ZipBzip2Codec::decompress(void* buffer, uint32_t size)
{
    if (m_finished)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    const auto space = static_cast<uint32_t>(std::min<uint64_t>(size, m_uncompressedLeft));
    char spare = 0;
    uint32_t delivered = 0;
    // The first call always runs: the library may still hold the stream's end in its bit buffer.
    do {
        if (m_stream.avail_in == 0 && m_compressedLeft > 0) {
            m_stream.avail_in = readCompressedChunk();
            m_stream.next_in = reinterpret_cast<char*>(m_buffer.data());
        }
        // With no room left the library still runs, to consume the end marker; spare gives it a
        // valid pointer and avail_out of 0 keeps it from writing.
        const unsigned room = space - delivered;
        m_stream.next_out = room ? reinterpret_cast<char*>(out + delivered) : &spare;
        m_stream.avail_out = room;
        const unsigned inBefore = m_stream.avail_in;
        const int code = BZ2_bzDecompress(&m_stream);
        const unsigned produced = room - m_stream.avail_out;
        if (produced) {
            updateCrc(out + delivered, produced);
            delivered += produced;
            m_uncompressedLeft -= produced;
        }
        if (code == BZ_STREAM_END) {
            m_finished = true;
            return delivered;
        }
        if (!isLibCodeOk(code))
            throwError(convertLibError(code));
        // No progress at all: the stream needs bytes that are not there.
        if (produced == 0 && m_stream.avail_in == inBefore && (m_compressedLeft == 0 || room == 0))
            break;
    } while (delivered < space || (space == 0 && (m_stream.avail_in > 0 || m_compressedLeft > 0)));
    // Getting here without a byte means the data stopped early or the stream holds more than the
    // entry declares.
    if (delivered == 0 && size > 0)
        throwError(ZipError::BadZipFile);
    return delivered;
}

void ZipBzip2Codec::finishDecompression(bool)
{
    // The library returns its blocks through bzFree, so the stream must end before the memory is
    // released.
    endStream();
    releaseMemory();
    m_buffer.release();
}

void ZipBzip2Codec::initCompression(int level, ZipEntryHeader* header, ZipCipher* cipher)
{
    ZipCodec::initCompression(level, header, cipher);
    m_finished = false;
    m_inputCount = 0;
    endStream();
    prepareStream();
    // In units of 100,000 bytes: the default -1 gives 600,000 and level 0 the smallest, 100,000.
    // libbzip2 rejects values outside 1 to 9, which throws below.
    const int blockSize = level == -1 ? 6 : level == 0 ? 1 : level;
    const int code = BZ2_bzCompressInit(&m_stream, blockSize, 0, 0);
    if (!isLibCodeOk(code))
        throwError(convertLibError(code));
    m_streamActive = true;
    m_compressing = true;
    m_stream.next_out = reinterpret_cast<char*>(m_buffer.data());
    m_stream.avail_out = m_buffer.size();
}

void ZipBzip2Codec::drainOutput()
{
    writeBuffer(m_buffer.size() - m_stream.avail_out);
    m_stream.next_out = reinterpret_cast<char*>(m_buffer.data());
    m_stream.avail_out = m_buffer.size();
}

void ZipBzip2Codec::compress(const void* buffer, uint32_t size)
{
    const auto* in = static_cast<const uint8_t*>(buffer);
    m_header->setCrc32(static_cast<uint32_t>(::crc32(m_header->crc32(), in, size)));
    m_inputCount += size;
    m_stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
    m_stream.avail_in = size;
    while (m_stream.avail_in > 0) {
        const int code = BZ2_bzCompress(&m_stream, BZ_RUN);
        if (!isLibCodeOk(code))
            throwError(convertLibError(code));
        if (m_stream.avail_out == 0)
            drainOutput();
    }
}

// After an exception only the cleanup runs: no more output is produced and the header's sizes stay
// as they are.
void ZipBzip2Codec::finishCompression(bool afterException)
{
    if (!afterException) {
        for (;;) {
            const int code = BZ2_bzCompress(&m_stream, BZ_FINISH);
            // BZ_STREAM_END lies outside the range isLibCodeOk accepts, so it is tested apart;
            // BZ_FINISH repeats until it appears, draining the buffer whenever it fills.
            if (code != BZ_STREAM_END && !isLibCodeOk(code))
                throwError(convertLibError(code));
            if (code == BZ_STREAM_END || m_stream.avail_out == 0)
                drainOutput();
            if (code == BZ_STREAM_END)
                break;
        }
        const uint64_t output =
            (static_cast<uint64_t>(m_stream.total_out_hi32) << 32) | static_cast<uint64_t>(m_stream.total_out_lo32);
        // Adds to the size, since the cipher has already counted its leading bytes there.
        m_header->setCompressedSize(m_header->compressedSize() + output);
        m_header->setUncompressedSize(m_inputCount);
    }
    endStream();
    releaseMemory();
    m_buffer.release();
}

} // namespace zip_codecs

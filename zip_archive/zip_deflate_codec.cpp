/*
 * Compresses and decompresses entries that are stored or deflated, with one zlib stream and one
 * buffer reused per entry. An entry runs through an init call, any number of compress or
 * decompress calls, and the matching finish call. When reading, chunks come decrypted from the
 * base class into the buffer and are copied or inflated into the caller's memory, with the CRC-32
 * taken over the result. When writing, the CRC-32 goes straight into the header, the output
 * gathers in the buffer, and full buffers are encrypted and written.
 */
#include "zip_deflate_codec.h"

#include "zip_entry_header.h"
#include "zip_error.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zip_codecs {

namespace {

// Free functions with the signatures zlib expects; opaque is whatever prepareStream put into the
// stream.
voidpf zlibAlloc(voidpf opaque, uInt items, uInt size)
{
    return ZipStreamCodec::allocate(opaque, items, size);
}

void zlibFree(voidpf opaque, voidpf block)
{
    ZipStreamCodec::free(opaque, block);
}

} // namespace

ZipDeflateCodec::ZipDeflateCodec(ZipVolumeStore& store) : ZipStreamCodec(store) {}

// The stream is ended in the destructor body, while the base class with m_memory, which zlib's
// callbacks may use, still exists.
ZipDeflateCodec::~ZipDeflateCodec()
{
    endStream();
}

// Can be called repeatedly, as the flag makes further calls do nothing. m_compressing must still
// describe the running stream, because it selects the zlib function that frees it.
void ZipDeflateCodec::endStream()
{
    if (!m_streamActive)
        return;
    if (m_compressing)
        deflateEnd(&m_stream);
    else
        inflateEnd(&m_stream);
    m_streamActive = false;
}

// Takes over as much as the given type offers: the buffer size from any options, the other
// settings only from a type that has them. The new size applies from the next init call, where the
// buffer is allocated.
void ZipDeflateCodec::updateOptions(const ZipCodec::Options& options)
{
    m_options.m_bufferSize = options.m_bufferSize;
    if (const auto* stream = dynamic_cast<const ZipStreamCodec::Options*>(&options))
        m_options.m_useMemoryList = stream->m_useMemoryList;
    if (const auto* deflate = dynamic_cast<const Options*>(&options))
        m_options.m_checkLastBlock = deflate->m_checkLastBlock;
}

int ZipDeflateCodec::convertLibError(int libraryCode) const
{
    switch (libraryCode) {
    case Z_STREAM_END: return ZipError::ZlibStreamEnd;
    case Z_NEED_DICT: return ZipError::ZlibNeedDict;
    case Z_ERRNO: return ZipError::ZlibErrno;
    case Z_STREAM_ERROR: return ZipError::ZlibStreamError;
    case Z_DATA_ERROR: return ZipError::ZlibDataError;
    case Z_MEM_ERROR: return ZipError::NotEnoughMemory;
    case Z_BUF_ERROR: return ZipError::ZlibBufferError;
    case Z_VERSION_ERROR: return ZipError::ZlibVersionError;
    default: return ZipError::Generic;
    }
}

void ZipDeflateCodec::prepareStream()
{
    std::memset(&m_stream, 0, sizeof m_stream);
    m_stream.zalloc = zlibAlloc;
    m_stream.zfree = zlibFree;
    m_stream.opaque = m_options.m_useMemoryList ? static_cast<voidpf>(&m_memory) : nullptr;
}

void ZipDeflateCodec::initDecompression(ZipEntryHeader* header, ZipCipher* cipher)
{
    ZipCodec::initDecompression(header, cipher);
    m_finished = false;
    m_method = header->method();
    m_pending = nullptr;
    m_pendingSize = 0;
    if (m_method == 8) {
        // A stream left from an earlier entry is ended first, since prepareStream clears the
        // structure and its memory would be lost.
        endStream();
        prepareStream();
        // Negative window bits select raw deflate, which has no zlib header or checksum; the
        // CRC-32 kept by the codec is what covers the data.
        const int code = inflateInit2(&m_stream, -MAX_WBITS);
        if (!isLibCodeOk(code))
            throwError(convertLibError(code));
        // Set only after success, so a failed init leaves nothing for endStream to end.
        m_streamActive = true;
        m_compressing = false;
    }
}

// A chunk can be larger than the caller's space, so its rest waits in m_pending for the next call.
// With a chunk of 131072 bytes and requests of 50000, the third request takes the last 31072 and
// then reads a new chunk. A result below space means the compressed data ran out.
uint32_t ZipDeflateCodec::decompressStored(uint8_t* out, uint32_t space)
{
    uint32_t delivered = 0;
    while (delivered < space) {
        if (m_pendingSize == 0) {
            m_pendingSize = readCompressedChunk();
            m_pending = m_buffer.data();
            if (m_pendingSize == 0)
                break;
        }
        const uint32_t n = std::min(space - delivered, m_pendingSize);
        std::memcpy(out + delivered, m_pending, n);
        updateCrc(out + delivered, n);
        m_pending += n;
        m_pendingSize -= n;
        delivered += n;
        m_uncompressedLeft -= n;
    }
    return delivered;
}

uint32_t ZipDeflateCodec::decompress(void* buffer, uint32_t size)
{
    if (m_finished)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // Output is capped at the declared size: with 10 bytes left, a request for 100 delivers 10.
    const auto space = static_cast<uint32_t>(std::min<uint64_t>(size, m_uncompressedLeft));

    if (m_method == 0) {
        const uint32_t delivered = decompressStored(out, space);
        // A short but nonzero result is returned as it is; the error comes on the next call, when
        // bytes are still owed and none can be read.
        if (delivered == 0 && space > 0)
            throwError(ZipError::BadZipFile);
        return delivered;
    }

    uint8_t spare = 0;
    uint32_t delivered = 0;
    // With nothing left to deliver the call still runs while input remains, to reach the end of the stream.
    const bool consumeOnly = space == 0;
    while (delivered < space || (consumeOnly && (m_stream.avail_in > 0 || m_compressedLeft > 0))) {
        // The buffer is refilled only once zlib has consumed it all, because the read overwrites
        // it.
        if (m_stream.avail_in == 0 && m_compressedLeft > 0) {
            m_stream.avail_in = readCompressedChunk();
            m_stream.next_in = m_buffer.data();
        }
        const uInt room = space - delivered;
        // zlib refuses a null next_out even when there is no room, so spare stands in; with
        // avail_out at 0 nothing is written to it.
        m_stream.next_out = room ? out + delivered : &spare;
        m_stream.avail_out = room;
        const uInt inBefore = m_stream.avail_in;
        const int code = inflate(&m_stream, Z_SYNC_FLUSH);
        const uInt produced = room - m_stream.avail_out;
        if (produced) {
            updateCrc(out + delivered, produced);
            delivered += produced;
            m_uncompressedLeft -= produced;
        }
        if (code == Z_STREAM_END) {
            m_finished = true;
            return delivered;
        }
        // Input that runs out before the declared size also ends here, as inflate then reports
        // Z_BUF_ERROR for lack of progress.
        if (code != Z_OK)
            throwError(convertLibError(code));
        if (room == 0 && produced == 0 && m_stream.avail_in == inBefore)
            break;
    }
    // Nothing delivered here means that space was 0. zlib may have taken in the last input without
    // having reported the end, so one more call without room asks for it.
    if (delivered == 0 && size > 0 && m_options.m_checkLastBlock) {
        // Everything declared was delivered: the stream must end here.
        m_stream.next_out = &spare;
        m_stream.avail_out = 0;
        if (inflate(&m_stream, Z_SYNC_FLUSH) != Z_STREAM_END)
            throwError(ZipError::BadZipFile);
        m_finished = true;
    }
    return delivered;
}

void ZipDeflateCodec::finishDecompression(bool afterException)
{
    // Ending the stream is safe after a failure too: zlib keeps its state consistent on every error.
    (void)afterException;
    // The stream goes before the memory, because zlib frees its blocks through zlibFree.
    endStream();
    releaseMemory();
    m_buffer.release();
    m_pending = nullptr;
    m_pendingSize = 0;
}

void ZipDeflateCodec::initCompression(int level, ZipEntryHeader* header, ZipCipher* cipher)
{
    ZipCodec::initCompression(level, header, cipher);
    m_method = header->method();
    m_finished = false;
    m_inputCount = 0;
    m_outputCount = 0;
    m_pendingSize = 0;
    if (m_method == 8) {
        endStream();
        prepareStream();
        const int code = deflateInit2(&m_stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (!isLibCodeOk(code))
            throwError(convertLibError(code));
        m_streamActive = true;
        m_compressing = true;
        // Compressed bytes go directly into m_buffer, which stays attached as the output until
        // finishCompression.
        m_stream.next_out = m_buffer.data();
        m_stream.avail_out = m_buffer.size();
    }
}

// What lies in the buffer is its size minus the room zlib left. The output is then reset to the
// start, since deflate can't progress without room.
void ZipDeflateCodec::drainOutput()
{
    const uint32_t size = m_buffer.size() - m_stream.avail_out;
    writeBuffer(size);
    m_outputCount += size;
    m_stream.next_out = m_buffer.data();
    m_stream.avail_out = m_buffer.size();
}

void ZipDeflateCodec::compress(const void* buffer, uint32_t size)
{
    const auto* in = static_cast<const uint8_t*>(buffer);
    // The checksum continues from the value in the header and covers the plain bytes, before
    // compression and encryption.
    m_header->setCrc32(static_cast<uint32_t>(::crc32(m_header->crc32(), in, size)));
    m_inputCount += size;
    if (m_method == 0) {
        while (size > 0) {
            // Small writes are gathered until the buffer is full. With a buffer of 131072, a write
            // of 200000 bytes sends one full buffer and leaves 68928 for the next call or
            // finishCompression.
            const uint32_t n = std::min(size, m_buffer.size() - m_pendingSize);
            std::memcpy(m_buffer.data() + m_pendingSize, in, n);
            m_pendingSize += n;
            in += n;
            size -= n;
            if (m_pendingSize == m_buffer.size()) {
                writeBuffer(m_pendingSize);
                m_outputCount += m_pendingSize;
                m_pendingSize = 0;
            }
        }
        return;
    }
    // The cast only satisfies zlib's type; deflate reads its input and doesn't change it.
    m_stream.next_in = const_cast<Bytef*>(in);
    m_stream.avail_in = size;
    while (m_stream.avail_in > 0) {
        const int code = deflate(&m_stream, Z_NO_FLUSH);
        if (!isLibCodeOk(code))
            throwError(convertLibError(code));
        if (m_stream.avail_out == 0)
            drainOutput();
    }
}

void ZipDeflateCodec::finishCompression(bool afterException)
{
    if (!afterException) {
        if (m_method == 8) {
            // Z_FINISH has to be repeated while the output fills up. Each full buffer is drained,
            // and the last, partly filled one goes out at Z_STREAM_END.
            for (;;) {
                const int code = deflate(&m_stream, Z_FINISH);
                if (code != Z_STREAM_END && !isLibCodeOk(code) && code != Z_BUF_ERROR)
                    throwError(convertLibError(code));
                if (code == Z_STREAM_END || m_stream.avail_out == 0)
                    drainOutput();
                if (code == Z_STREAM_END)
                    break;
            }
        } else {
            writeBuffer(m_pendingSize);
            m_outputCount += m_pendingSize;
            m_pendingSize = 0;
        }
        // The output is added to the compressed size the header already holds, while the
        // uncompressed size is replaced.
        m_header->setCompressedSize(m_header->compressedSize() + m_outputCount);
        m_header->setUncompressedSize(m_inputCount);
    }
    endStream();
    releaseMemory();
    m_buffer.release();
}

} // namespace zip_codecs

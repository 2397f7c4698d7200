/*
 * Declares the codec for stored and deflated entries, with its options and the state it keeps
 * between calls. Both directions share one zlib stream, one buffer and the pending count, so an
 * object handles one entry in one direction at a time.
 */
#pragma once

#include "zip_stream_codec.h"

#include <zlib.h>

namespace zip_codecs {

// Stored (method 0) and deflated (method 8) entries, over zlib's raw deflate streams.
class ZipDeflateCodec : public ZipStreamCodec
{
public:
    class Options : public ZipStreamCodec::Options
    {
    public:
        int optionsType() const override { return Deflate; }
        Options* clone() const override { return new Options(*this); }
        // The stream must end where the entry's data ends.
        bool m_checkLastBlock = true;
    };

    explicit ZipDeflateCodec(ZipVolumeStore& store);
    ~ZipDeflateCodec() override;

    bool canProcess(int method) const override { return method == 0 || method == 8; }
    void initCompression(int level, ZipEntryHeader* header, ZipCipher* cipher) override;
    void initDecompression(ZipEntryHeader* header, ZipCipher* cipher) override;
    void compress(const void* buffer, uint32_t size) override;
    uint32_t decompress(void* buffer, uint32_t size) override;
    void finishCompression(bool afterException) override;
    void finishDecompression(bool afterException) override;
    const ZipCodec::Options* options() const override { return &m_options; }
    void updateOptions(const ZipCodec::Options& options) override;
    int convertLibError(int libraryCode) const override;
    // Deliberately narrow: Z_STREAM_END and Z_BUF_ERROR don't count as success, so callers that
    // expect them must test for them separately.
    bool isLibCodeOk(int libraryCode) const override { return libraryCode == Z_OK; }

private:
    uint32_t decompressStored(uint8_t* out, uint32_t space);
    void prepareStream();
    void drainOutput();
    void endStream();

    Options m_options;
    z_stream m_stream {};
    int m_method = 0;
    // True from a successful zlib init until endStream, which relies on it to end a stream once.
    bool m_streamActive = false;
    bool m_compressing = false;
    uint64_t m_inputCount = 0;
    uint64_t m_outputCount = 0;
    // Stored data: the unread part of the buffer.
    const uint8_t* m_pending = nullptr;
    // When storing, this counts the bytes gathered in the buffer and not yet written.
    uint32_t m_pendingSize = 0;
};

} // namespace zip_codecs

/*
 * Declares the bzip2 codec and its options. The codec keeps a single libbzip2 stream with two
 * flags that record whether it is open and in which direction, so one object works on one entry at
 * a time, in one direction.
 */
#pragma once

#include "zip_stream_codec.h"

#include <bzlib.h>

namespace zip_codecs {

// bzip2 entries (method 12), over libbzip2.
class ZipBzip2Codec : public ZipStreamCodec
{
public:
    class Options : public ZipStreamCodec::Options
    {
    public:
        int optionsType() const override { return Bzip2; }
        Options* clone() const override { return new Options(*this); }
        bool m_smallMemory = false;
    };

    explicit ZipBzip2Codec(ZipVolumeStore& store);
    ~ZipBzip2Codec() override;

    bool canProcess(int method) const override { return method == 12; }
    void initCompression(int level, ZipEntryHeader* header, ZipCipher* cipher) override;
    void initDecompression(ZipEntryHeader* header, ZipCipher* cipher) override;
    void compress(const void* buffer, uint32_t size) override;
    uint32_t decompress(void* buffer, uint32_t size) override;
    void finishCompression(bool afterException) override;
    void finishDecompression(bool afterException) override;
    const ZipCodec::Options* options() const override { return &m_options; }
    void updateOptions(const ZipCodec::Options& options) override;
    int convertLibError(int libraryCode) const override;
    // Accepts codes 0 to 3; BZ_STREAM_END is 4, so callers check for the end themselves.
    bool isLibCodeOk(int libraryCode) const override { return libraryCode >= BZ_OK && libraryCode <= BZ_FINISH_OK; }

private:
    void prepareStream();
    void endStream();
    void drainOutput();

    Options m_options;
    bz_stream m_stream {};
    bool m_streamActive = false;
    // Meaningful only while m_streamActive is set: it tells endStream which library function to
    // call.
    bool m_compressing = false;
    uint64_t m_inputCount = 0;
};

} // namespace zip_codecs

#pragma once

#include "zip_codec.h"

#include <vector>

namespace zip_codecs {

// A codec over a compression library whose allocations are recorded, so that a library that fails
// midway leaves nothing allocated.
class ZipStreamCodec : public ZipCodec
{
public:
    class Options : public ZipCodec::Options
    {
    public:
        Options* clone() const override { return new Options(*this); }
        bool m_useMemoryList = true;
    };

    using ZipCodec::ZipCodec;
    ~ZipStreamCodec() override;

    virtual bool isLibCodeOk(int libraryCode) const = 0;

    // The library's allocation hooks; opaque is the memory list or null.
    static void* allocate(void* opaque, size_t items, size_t size);
    static void free(void* opaque, void* block);
    void releaseMemory();
    size_t recordedBlocks() const { return m_memory.size(); }

protected:
    bool m_finished = false;
    std::vector<void*> m_memory;
};

} // namespace zip_codecs

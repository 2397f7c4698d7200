/*
 * Provides allocation callbacks that note each block in a list passed as the opaque pointer.
 * Whatever is still in m_memory when the codec is destroyed gets freed then.
 */
#include "zip_stream_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace zip_codecs {

ZipStreamCodec::~ZipStreamCodec()
{
    releaseMemory();
}

void* ZipStreamCodec::allocate(void* opaque, size_t items, size_t size)
{
    if (size != 0 && items > SIZE_MAX / size)
        return nullptr;
    const size_t bytes = items * size;
    // A request for 0 bytes still gets a real block, so null always means failure.
    void* block = std::malloc(bytes != 0 ? bytes : 1);
    if (block && opaque) {
        auto* list = static_cast<std::vector<void*>*>(opaque);
        try {
            list->push_back(block);
        } catch (...) {
            // A block that cannot be listed would never be released, so it is given back and the
            // request fails.
            std::free(block);
            return nullptr;
        }
    }
    return block;
}

void ZipStreamCodec::free(void* opaque, void* block)
{
    if (!block)
        return;
    if (opaque) {
        auto* list = static_cast<std::vector<void*>*>(opaque);
        // Searches from the newest block backwards; next() before base() turns the reverse
        // iterator into a forward one for the same element.
        const auto found = std::find(list->rbegin(), list->rend(), block);
        if (found != list->rend())
            list->erase(std::next(found).base());
    }
    std::free(block);
}

void ZipStreamCodec::releaseMemory()
{
    for (void* block : m_memory)
        std::free(block);
    m_memory.clear();
}

} // namespace zip_codecs

/*
 * Manages one malloc block with deep copies and cheap moves; size and pointer change together, so
 * zero size goes with a null pointer.
 */
#include "zip_buffer.h"

#include "zip_error.h"

#include <cstdlib>
#include <cstring>
#include <utility>

ZipBuffer::ZipBuffer(const ZipBuffer& other)
{
    assign(other.m_data, other.m_size);
}

ZipBuffer& ZipBuffer::operator=(const ZipBuffer& other)
{
    if (this != &other)
        assign(other.m_data, other.m_size);
    return *this;
}

ZipBuffer::ZipBuffer(ZipBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

ZipBuffer& ZipBuffer::operator=(ZipBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

ZipBuffer::~ZipBuffer()
{
    release();
}

void ZipBuffer::allocate(uint32_t size, bool zero)
{
    // Reuses the block: old bytes stay unless zero is set.
    if (size == m_size) {
        if (zero && m_data)
            std::memset(m_data, 0, m_size);
        return;
    }
    release();
    if (size == 0)
        return;
    m_data = static_cast<uint8_t*>(zero ? std::calloc(size, 1) : std::malloc(size));
    if (!m_data)
        ZipError::throwException(ZipError::NotEnoughMemory);
    // Set only after success, so a failed allocation leaves a valid empty buffer.
    m_size = size;
}

void ZipBuffer::release()
{
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}

void ZipBuffer::assign(const void* bytes, uint32_t size)
{
    if (bytes == m_data && size == m_size)
        return;
    // Built aside before the old block goes: the source may lie inside this buffer, and a failed
    // allocation leaves the present bytes untouched.
    ZipBuffer copy;
    copy.allocate(size);
    if (size)
        std::memcpy(copy.m_data, bytes, size);
    *this = std::move(copy);
}

/*
 * Implements a growable file in memory over one malloc() buffer or over a caller's buffer.
 * Capacity (m_bufferSize), length (m_dataSize) and position are separate: reads stop at the
 * length, while writes and seeks go through grow() when they need more capacity. m_autoDelete
 * records who owns the buffer and decides whether it may be freed or reallocated.
 */
#include "zip_memory_device.h"

#include "zip_error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

ZipMemoryDevice::ZipMemoryDevice(uint64_t growthStep) : m_growthStep(growthStep) {}

ZipMemoryDevice::~ZipMemoryDevice()
{
    if (m_autoDelete)
        std::free(m_buffer);
}

// close() runs first so that a buffer of our own is freed before its pointer is replaced. All size
// bytes count as data at once.
void ZipMemoryDevice::attach(uint8_t* buffer, uint64_t size, uint64_t growthStep)
{
    close();
    m_buffer = buffer;
    m_bufferSize = size;
    m_dataSize = size;
    m_position = 0;
    m_growthStep = growthStep;
    m_autoDelete = false;
}

uint8_t* ZipMemoryDevice::detach()
{
    uint8_t* buffer = m_buffer;
    // With the pointer cleared first, close() resets the sizes without freeing what the caller now
    // owns.
    m_buffer = nullptr;
    m_autoDelete = false;
    close();
    return buffer;
}

void ZipMemoryDevice::grow(uint64_t neededSize)
{
    if (neededSize <= m_bufferSize)
        return;
    if (m_growthStep == 0)
        ZipError::throwException(ZipError::NotEnoughMemory);
    const uint64_t missing = neededSize - m_bufferSize;
    // Rounds up to whole steps: with a step of 1024, a capacity of 1024 and 3000 bytes needed,
    // 1976 are missing, which takes 2 steps and gives 3072.
    const uint64_t steps = missing / m_growthStep + (missing % m_growthStep ? 1 : 0);
    // Dividing instead of multiplying keeps the check itself from overflowing.
    if (steps > (UINT64_MAX - m_bufferSize) / m_growthStep)
        ZipError::throwException(ZipError::NotEnoughMemory);
    uint64_t newSize = m_bufferSize + steps * m_growthStep;
    // Growing at least by the present size keeps a long run of appends linear.
    if (m_bufferSize > 0 && newSize - m_bufferSize < m_bufferSize && m_bufferSize <= UINT64_MAX / 2) {
        const uint64_t doubled = m_bufferSize * 2;
        const uint64_t rest = doubled % m_growthStep;
        // The doubled size is rounded up to a multiple of the step: 1500 attached bytes that must
        // hold 1501 double to 3000, leave a rest of 952 and become 3072.
        newSize = rest ? doubled + (m_growthStep - rest) : doubled;
    }
    if (newSize > SIZE_MAX)
        ZipError::throwException(ZipError::NotEnoughMemory);
    uint8_t* grown = nullptr;
    if (m_autoDelete || !m_buffer) {
        grown = static_cast<uint8_t*>(std::realloc(m_buffer, static_cast<size_t>(newSize)));
    } else {
        // An attached outside buffer is not ours to reallocate: copy it into a buffer of our own.
        grown = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(newSize)));
        if (grown)
            std::memcpy(grown, m_buffer, static_cast<size_t>(m_dataSize));
    }
    if (!grown)
        ZipError::throwException(ZipError::NotEnoughMemory);
    // The members change only after the allocation succeeded, so a failed grow() leaves the old
    // buffer and its contents usable.
    m_buffer = grown;
    m_bufferSize = newSize;
    m_autoDelete = true;
}

// The growth step is zeroed too, so a write after closing throws NotEnoughMemory until attach()
// sets a new one.
void ZipMemoryDevice::close()
{
    if (m_autoDelete)
        std::free(m_buffer);
    m_buffer = nullptr;
    m_growthStep = 0;
    m_position = 0;
    m_bufferSize = 0;
    m_dataSize = 0;
    m_autoDelete = false;
}

uint64_t ZipMemoryDevice::seek(int64_t offset, int origin)
{
    uint64_t base = 0;
    switch (origin) {
    case Begin: base = 0; break;
    case Current: base = m_position; break;
    case End: base = m_dataSize; break;
    default: return m_position;
    }
    uint64_t target = 0;
    if (offset < 0) {
        // Adding 1 before negating keeps the smallest int64_t from overflowing; for -5 this gives
        // 4 + 1 = 5.
        const uint64_t back = static_cast<uint64_t>(-(offset + 1)) + 1;
        if (back > base)
            ZipError::throwException(ZipError::NotEnoughMemory);
        target = base - back;
    } else {
        if (static_cast<uint64_t>(offset) > UINT64_MAX - base)
            ZipError::throwException(ZipError::NotEnoughMemory);
        target = base + static_cast<uint64_t>(offset);
    }
    // Seeking past the end reserves capacity but leaves the length alone, so a read there returns
    // 0 until a write extends the data.
    if (target > m_dataSize)
        grow(target);
    m_position = target;
    return m_position;
}

bool ZipMemoryDevice::setLength(uint64_t length)
{
    if (m_bufferSize < length)
        grow(length);
    else
        m_position = length;
    m_dataSize = length;
    return true;
}

unsigned ZipMemoryDevice::read(void* buffer, unsigned count)
{
    if (m_position >= m_dataSize)
        return 0;
    const auto n = static_cast<unsigned>(std::min<uint64_t>(count, m_dataSize - m_position));
    if (n) {
        std::memcpy(buffer, m_buffer + m_position, n);
        m_position += n;
    }
    return n;
}

void ZipMemoryDevice::write(const void* buffer, unsigned count)
{
    if (count == 0)
        return;
    if (m_position > UINT64_MAX - count)
        ZipError::throwException(ZipError::NotEnoughMemory);
    grow(m_position + count);
    std::memcpy(m_buffer + m_position, buffer, count);
    m_position += count;
    // Overwriting bytes in the middle must not shorten the file.
    m_dataSize = std::max(m_dataSize, m_position);
}

#pragma once

#include <cstdint>

// An owned byte buffer; empty means no bytes and a null pointer.
class ZipBuffer
{
public:
    ZipBuffer() = default;
    explicit ZipBuffer(uint32_t size, bool zero = false) { allocate(size, zero); }
    ZipBuffer(const ZipBuffer& other);
    ZipBuffer& operator=(const ZipBuffer& other);
    ZipBuffer(ZipBuffer&& other) noexcept;
    ZipBuffer& operator=(ZipBuffer&& other) noexcept;
    virtual ~ZipBuffer();

    // A request for the present size keeps the bytes; a failed allocation throws 505.
    void allocate(uint32_t size, bool zero = false);
    void release();
    void assign(const void* bytes, uint32_t size);

    uint8_t* data() { return m_data; }
    const uint8_t* data() const { return m_data; }
    uint32_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    uint8_t& operator[](uint32_t index) { return m_data[index]; }
    uint8_t operator[](uint32_t index) const { return m_data[index]; }

private:
    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
};

/*
 * Converts between integers and little-endian bytes whatever the host's byte order or the
 * pointer's alignment; callers must supply 2, 4 or 8 bytes to match the width.
 */
#pragma once

#include <cstdint>

// Little-endian fields of the ZIP format, read and written byte by byte.
inline uint16_t zipLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t zipLe32(const uint8_t* p)
{
    // Each byte is widened before shifting: as a signed int, 0x80 << 24 would overflow.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
           | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t zipLe64(const uint8_t* p)
{
    return static_cast<uint64_t>(zipLe32(p)) | (static_cast<uint64_t>(zipLe32(p + 4)) << 32);
}

inline void zipPutLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void zipPutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void zipPutLe64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

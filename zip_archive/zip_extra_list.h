#pragma once

#include "zip_buffer.h"

#include <cstdint>
#include <memory>
#include <vector>

class ZipVolumeStore;

// One record of an extra field: its header id and data.
struct ZipExtraRecord
{
    ZipBuffer m_data;
    uint16_t m_headerId = 0;
    bool m_hasSize = true;
};

// The records of a local or central extra field, in their stored order.
class ZipExtraList
{
public:
    enum HeaderId : uint16_t {
        Zip64 = 0x0001,
        UnicodePath = 0x7075,
        UnicodeComment = 0x6375,
        WinZipAes = 0x9901,
        ZipArchiveMarker = 0x5A4C,
    };

    // Reads a whole extra field of size bytes; false when its records do not fill it exactly.
    bool read(ZipVolumeStore& store, uint16_t size);
    bool parse(const uint8_t* bytes, uint32_t size);

    const ZipExtraRecord* find(uint16_t headerId) const;
    void remove(uint16_t headerId);
    void append(uint16_t headerId, const void* data, uint16_t size);
    void clear() { m_records.clear(); }
    size_t count() const { return m_records.size(); }
    const ZipExtraRecord& at(size_t index) const { return *m_records[index]; }

private:
    std::vector<std::unique_ptr<ZipExtraRecord>> m_records;
};

/*
 * Splits a ZIP extra field into its records and keeps them in stored order. The bytes come from
 * the volume store through read(), which leaves the splitting to parse(); that walks the buffer
 * and gives each record to append(), and lookup and removal then go by header id.
 */
#include "zip_extra_list.h"

#include "zip_bytes.h"
#include "zip_volume_store.h"

#include <algorithm>

bool ZipExtraList::read(ZipVolumeStore& store, uint16_t size)
{
    clear();
    if (size == 0)
        return true;
    ZipBuffer field(size);
    store.read(field.data(), size, true);
    return parse(field.data(), size);
}

bool ZipExtraList::parse(const uint8_t* bytes, uint32_t size)
{
    clear();
    uint32_t at = 0;
    while (at < size) {
        // Each record starts with 4 bytes, id then data length. A field of 6 bytes whose first
        // record has length 0 leaves 2 bytes over and fails here, with that record already listed.
        if (size - at < 4)
            return false;
        const uint16_t id = zipLe16(bytes + at);
        const uint16_t length = zipLe16(bytes + at + 2);
        at += 4;
        if (length > size - at)
            return false;
        append(id, bytes + at, length);
        at += length;
    }
    return true;
}

const ZipExtraRecord* ZipExtraList::find(uint16_t headerId) const
{
    for (const auto& record : m_records) {
        if (record->m_headerId == headerId)
            return record.get();
    }
    return nullptr;
}

// Drops every record with this id, while find() returns just the first.
void ZipExtraList::remove(uint16_t headerId)
{
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                   [headerId](const auto& record) { return record->m_headerId == headerId; }),
                    m_records.end());
}

void ZipExtraList::append(uint16_t headerId, const void* data, uint16_t size)
{
    auto record = std::make_unique<ZipExtraRecord>();
    record->m_headerId = headerId;
    record->m_data.assign(data, size);
    m_records.push_back(std::move(record));
}

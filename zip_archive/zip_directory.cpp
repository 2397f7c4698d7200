/*
 * Finds and reads the central directory of an archive, keeps its headers in a ZipDirectoryData
 * that can be shared, and opens and closes single entries. attach must supply the store before
 * read, which takes the end record, replaces its values from the Zip64 record if there is one, and
 * passes on to readHeaders. That loads and sorts the headers and, when fast search is on, has
 * buildNameIndex order them by name. Structural errors are thrown through the store.
 */
#include "zip_directory.h"

#include "zip_bytes.h"
#include "zip_entry_header.h"
#include "zip_error.h"
#include "zip_volume_store.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

namespace {

const char signatureEnd[4] = {0x50, 0x4B, 0x05, 0x06};
const uint8_t signatureZip64Locator[4] = {0x50, 0x4B, 0x06, 0x07};
const uint8_t signatureZip64End[4] = {0x50, 0x4B, 0x06, 0x06};
// The fixed part of a central header, without name, extra field and comment.
constexpr unsigned centralHeaderMinimum = 46;

} // namespace

ZipDirectoryData::ZipDirectoryData() : m_compare(&ZipDirectory::compareCaseInsensitive) {}

ZipDirectoryData::~ZipDirectoryData() = default;

ZipDirectory::ZipDirectory()
{
    init();
}

ZipDirectory::~ZipDirectory() = default;

// Compares lowercased characters one by one and lets the shorter name come first when one is a
// prefix of the other: "ab" sorts before "ABC". The lowercasing follows the C locale in force.
int ZipDirectory::compareCaseInsensitive(const std::wstring& a, const std::wstring& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = std::towlower(static_cast<wint_t>(a[i]));
        const auto cb = std::towlower(static_cast<wint_t>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int ZipDirectory::compareCaseSensitive(const std::wstring& a, const std::wstring& b)
{
    return a.compare(b);
}

// Null gives a new, empty data object; otherwise the headers are shared with the other holders.
// The attached archive and store stay as they are.
void ZipDirectory::init(std::shared_ptr<ZipDirectoryData> shared)
{
    m_openedHeader = nullptr;
    m_ignoredChecks = IgnoreDefault;
    m_data = shared ? std::move(shared) : std::make_shared<ZipDirectoryData>();
}

void ZipDirectory::attach(ZipReader* archive, ZipVolumeStore* store)
{
    m_archive = archive;
    m_store = store;
}

// The directory data keeps ownership, so the pointer is valid only until the headers are cleared
// or read again.
ZipEntryHeader* ZipDirectory::header(size_t index) const
{
    return isValidIndex(index) ? m_data->m_headers[index].get() : nullptr;
}

bool ZipDirectory::isValidIndex(size_t index) const
{
    return index != SIZE_MAX && index < count();
}

void ZipDirectory::read(bool exhaustive)
{
    ZipVolumeStore& store = *m_store;
    ZipDirectoryData& d = *m_data;

    const int64_t endPosition = store.locateSignature(signatureEnd, endRecordSearchDepth);
    if (endPosition < 0)
        store.throwError(ZipError::CentralDirNotFound);
    d.m_endRecordPosition = static_cast<uint64_t>(endPosition);
    // Skips the 4 signature bytes; the next 18 are the fixed rest of the end record, whose last
    // field is the comment length.
    store.file()->safeSeek(d.m_endRecordPosition + 4, true);

    uint8_t end[18];
    store.read(end, 18, true);
    d.m_thisDisk = zipLe16(end);
    d.m_startDisk = zipLe16(end + 2);
    d.m_entriesOnDisk = zipLe16(end + 4);
    d.m_totalEntries = zipLe16(end + 6);
    d.m_size = zipLe32(end + 8);
    d.m_offset = zipLe32(end + 12);
    const uint16_t commentLength = zipLe16(end + 16);
    d.m_comment.allocate(commentLength);
    store.read(d.m_comment.data(), commentLength, true);

    bool zip64 = false;
    // A field at its maximum says that the real value is in the Zip64 record. It could also be a
    // genuine value, such as 65535 entries, so the locator's signature decides.
    const bool markers = d.m_thisDisk == 0xFFFF || d.m_startDisk == 0xFFFF || d.m_entriesOnDisk == 0xFFFF
                         || d.m_totalEntries == 0xFFFF || d.m_size == UINT32_MAX || d.m_offset == UINT32_MAX;
    // The locator takes the 20 bytes right before the end record; the test keeps the subtraction
    // from going below zero.
    if (markers && d.m_endRecordPosition >= 20) {
        store.file()->safeSeek(d.m_endRecordPosition - 20, true);
        uint8_t locator[20];
        store.read(locator, 4, true);
        if (std::memcmp(locator, signatureZip64Locator, 4) == 0) {
            zip64 = true;
            store.read(locator + 4, 16, true);
            d.m_zip64RecordDisk = zipLe32(locator + 4);
            const uint64_t recordOffset = zipLe64(locator + 8);
            // The locator stores the number of disks, while m_thisDisk is the zero-based last one:
            // 3 disks give 2. The segmentation mode must be set from it before the volume is
            // changed to reach the record.
            d.m_thisDisk = zipLe32(locator + 16) - 1;
            store.setSegmentationMode(d.m_thisDisk);
            store.changeVolume(d.m_zip64RecordDisk);
            store.file()->safeSeek(recordOffset, true);
            uint8_t record[56];
            store.read(record, 56, true);
            if (std::memcmp(record, signatureZip64End, 4) != 0)
                store.throwError(ZipError::Zip64CentralDirNotFound);
            const uint32_t recordDisk = zipLe32(record + 16);
            // The record must name the disk it was read from; a binary split expects 0.
            if (recordDisk != (store.isBinarySplit() ? 0u : store.currentVolume()))
                store.throwError(ZipError::BadZipFile);
            d.m_startDisk = zipLe32(record + 20);
            d.m_entriesOnDisk = zipLe64(record + 24);
            d.m_totalEntries = zipLe64(record + 32);
            d.m_size = zipLe64(record + 40);
            d.m_offset = zipLe64(record + 48);
        }
    }

    // The counts are compared only when the archive ends on disk 0: all entries must then be on
    // that disk and the directory must start there.
    const bool accepted = (m_ignoredChecks & IgnoreVolumeEntries) || d.m_thisDisk != 0
                          || (d.m_entriesOnDisk == d.m_totalEntries && d.m_startDisk == 0);
    if (!accepted)
        store.throwError(ZipError::BadZipFile);
    if (!zip64)
        store.setSegmentationMode(d.m_thisDisk);
    // The first test keeps the sum from overflowing, and the second keeps the subtraction below
    // from wrapping. With the end record at 1500, offset 1000 and size 300, 200 bytes precede the
    // archive.
    const bool endAfterDirectory =
        d.m_offset <= UINT64_MAX - d.m_size && d.m_endRecordPosition >= d.m_offset + d.m_size;
    if (store.isSegmented() || endAfterDirectory) {
        // Data before the archive (a self-extractor stub) shifts every offset the archive records.
        if (!zip64 && store.bytesBeforeArchive() == 0 && d.m_thisDisk == 0 && endAfterDirectory)
            store.setBytesBeforeArchive(d.m_endRecordPosition - d.m_offset - d.m_size);
    }
    // Size and count must both be zero or both nonzero; an empty directory skips readHeaders.
    if ((d.m_size != 0) != (d.m_totalEntries != 0))
        store.throwError(ZipError::BadZipFile);
    d.m_present = 1;
    store.changeVolume(d.m_startDisk);
    if (d.m_size != 0)
        readHeaders(exhaustive);
}

void ZipDirectory::readHeaders(bool exhaustive)
{
    ZipVolumeStore& store = *m_store;
    ZipDirectoryData& d = *m_data;
    store.seek(d.m_offset, ZipVolumeStore::FromBeginning);
    d.m_headers.clear();
    d.m_nameIndex.clear();
    // Only as many headers as the bytes really there can hold are reserved for; the count and the size are only
    // the archive's word.
    const uint64_t directoryBytes = std::min<uint64_t>(d.m_size, store.file()->length());
    // A count of 1000000 in a directory of 4600 bytes reserves room for 100 headers.
    d.m_headers.reserve(
        static_cast<size_t>(std::min<uint64_t>(d.m_totalEntries, directoryBytes / centralHeaderMinimum)));
    for (uint64_t i = 0; i < d.m_totalEntries; ++i) {
        d.m_headers.push_back(std::make_unique<ZipEntryHeader>(this));
        if (!d.m_headers.back()->readCentral(true))
            store.throwError(ZipError::BadZipFile);
    }
    // The 16-bit count can't express more than 65535 entries, so without a Zip64 record an
    // exhaustive read checks whether the counted headers end at the end record. If not, it goes on
    // as long as another central signature follows. The offset of the archive is added because the
    // end record's position counts from the start of the file.
    if (exhaustive && d.m_zip64RecordDisk == UINT32_MAX) {
        const bool elsewhere = store.isSplit() && store.currentVolume() != d.m_thisDisk;
        if (store.position() + (store.currentVolume() == 0 ? store.bytesBeforeArchive() : 0) != d.m_endRecordPosition
            || elsewhere) {
            uint8_t signature[4];
            store.read(signature, 4, true);
            while (std::memcmp(signature, ZipEntryHeader::signatureCentral, 4) == 0) {
                d.m_headers.push_back(std::make_unique<ZipEntryHeader>(this));
                // The signature has already been consumed by the loop, hence false here and true
                // above.
                if (!d.m_headers.back()->readCentral(false))
                    store.throwError(ZipError::BadZipFile);
                store.read(signature, 4, true);
            }
        }
    }
    // Indexes follow the order of the local headers in the archive, not that of the central
    // directory.
    std::stable_sort(d.m_headers.begin(), d.m_headers.end(), [](const auto& a, const auto& b) {
        if (a->diskStart() != b->diskStart())
            return a->diskStart() < b->diskStart();
        return a->localHeaderOffset() < b->localHeaderOffset();
    });
    // After sorting, entries that share a local header are neighbors, so comparing each with its
    // predecessor finds every duplicate.
    for (size_t i = 1; i < d.m_headers.size(); ++i) {
        if (d.m_headers[i]->diskStart() == d.m_headers[i - 1]->diskStart()
            && d.m_headers[i]->localHeaderOffset() == d.m_headers[i - 1]->localHeaderOffset())
            store.throwError(ZipError::BadZipFile);
    }
    // Must come after the sort, since the index stores positions in m_headers.
    if (d.m_fastNameSearch)
        buildNameIndex(d.m_caseSensitive);
}

void ZipDirectory::openFile(size_t index)
{
    ZipEntryHeader* entry = header(index);
    if (!entry || !entry->readLocal(*this))
        m_store->throwError(ZipError::BadZipFile);
    // Set only once the local header has been read, so a failed open doesn't replace the current
    // entry.
    m_openedHeader = entry;
}

void ZipDirectory::closeFile(bool afterException)
{
    if (!m_openedHeader)
        return;
    // The descriptor is checked only if neither condition before it holds, so closing after an
    // exception doesn't read from the store. If the check fails, the entry remains open until a
    // call with afterException clears it.
    if (afterException || (m_ignoredChecks & IgnoreDataDescriptor) || m_openedHeader->checkDataDescriptor(*m_store)) {
        m_openedHeader = nullptr;
        return;
    }
    m_store->throwError(ZipError::BadZipFile);
}

// The comparison is stored with the index, because a search has to use the order the index was
// sorted by. The index holds raw pointers and positions, so it must be rebuilt whenever the
// headers change. The stable sort keeps names that compare equal, such as "A" and "a" without
// case, in archive order.
void ZipDirectory::buildNameIndex(bool caseSensitive)
{
    ZipDirectoryData& d = *m_data;
    d.m_caseSensitive = caseSensitive;
    d.m_compare = caseSensitive ? &compareCaseSensitive : &compareCaseInsensitive;
    d.m_nameIndex.clear();
    d.m_nameIndex.reserve(d.m_headers.size());
    for (size_t i = 0; i < d.m_headers.size(); ++i)
        d.m_nameIndex.emplace_back(d.m_headers[i].get(), i);
    const ZipNameCompare compare = d.m_compare;
    std::stable_sort(d.m_nameIndex.begin(), d.m_nameIndex.end(), [compare](const auto& a, const auto& b) {
        return compare(a.first->fileName(), b.first->fileName()) < 0;
    });
}

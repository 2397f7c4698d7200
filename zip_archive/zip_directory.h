#pragma once

#include "zip_buffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ZipEntryHeader;
class ZipReader;
class ZipVolumeStore;

// Compares two entry names; negative, zero or positive.
using ZipNameCompare = int (*)(const std::wstring&, const std::wstring&);

// What directories working on the same archive share: the end record's values, the comment and the
// entry headers.
struct ZipDirectoryData
{
    uint64_t m_endRecordPosition = 0;
    uint32_t m_thisDisk = 0;
    uint32_t m_startDisk = 0;
    uint64_t m_entriesOnDisk = 0;
    uint64_t m_totalEntries = 0;
    uint64_t m_size = 0;
    uint64_t m_offset = 0;
    uint32_t m_zip64RecordDisk = UINT32_MAX;
    uint32_t m_present = 0;
    ZipBuffer m_comment;
    bool m_caseSensitive = false;
    bool m_fastNameSearch = false;
    ZipNameCompare m_compare = nullptr;
    std::vector<std::unique_ptr<ZipEntryHeader>> m_headers;
    std::vector<std::pair<ZipEntryHeader*, size_t>> m_nameIndex;

    ZipDirectoryData();
    ~ZipDirectoryData();
};

// The central directory of an archive: finds and reads the end record (and its ZIP64 forms), holds one
// header per entry for the archive's lifetime and opens and closes the entry being extracted.
class ZipDirectory
{
public:
    enum IgnoredChecks : uint32_t {
        IgnoreCrc = 0x01,
        IgnoreMethod = 0x02,
        IgnoreSizes = 0x04,
        IgnoreLocalCrc = 0x08,
        IgnoreFlags = 0x10,
        IgnoreDataDescriptor = 0x100,
        IgnoreVolumeEntries = 0x200,
        IgnoreDefault = 0x300,
    };
    static constexpr uint64_t endRecordSearchDepth = 65557;

    ZipDirectory();
    ZipDirectory(const ZipDirectory&) = delete;
    ZipDirectory& operator=(const ZipDirectory&) = delete;
    virtual ~ZipDirectory();

    void init(std::shared_ptr<ZipDirectoryData> shared = nullptr);
    void attach(ZipReader* archive, ZipVolumeStore* store);
    void read(bool exhaustive);
    bool isValidIndex(size_t index) const;
    void openFile(size_t index);
    void closeFile(bool afterException);
    void buildNameIndex(bool caseSensitive);

    size_t count() const { return m_data ? m_data->m_headers.size() : 0; }
    ZipEntryHeader* header(size_t index) const;
    ZipEntryHeader* openedHeader() const { return m_openedHeader; }
    ZipVolumeStore* store() const { return m_store; }
    uint32_t ignoredChecks() const { return m_ignoredChecks; }
    void setIgnoredChecks(uint32_t flags) { m_ignoredChecks = flags; }
    const std::shared_ptr<ZipDirectoryData>& data() const { return m_data; }
    const std::vector<std::pair<ZipEntryHeader*, size_t>>& nameIndex() const { return m_data->m_nameIndex; }

    static int compareCaseInsensitive(const std::wstring& a, const std::wstring& b);
    static int compareCaseSensitive(const std::wstring& a, const std::wstring& b);

private:
    void readHeaders(bool exhaustive);

    ZipEntryHeader* m_openedHeader = nullptr;
    uint32_t m_ignoredChecks = IgnoreDefault;
    ZipReader* m_archive = nullptr;
    ZipVolumeStore* m_store = nullptr;
    std::shared_ptr<ZipDirectoryData> m_data;
};

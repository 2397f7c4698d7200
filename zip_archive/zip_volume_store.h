/*
 * Presents an archive spread over several files as one stream of bytes. The caller supplies the
 * device and, where needed, the callbacks and the archive's path before open(); for an existing
 * segmented archive setSegmentationMode() follows once its last volume is known. Reads, writes and
 * seeks then share the state bits, the current volume index and the write buffer, so they depend
 * on each other's order.
 */
#pragma once

#include "zip_buffer.h"
#include "zip_disk_device.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZipDevice;
class ZipVolumeCallback;
class ZipVolumeNamer;

// Every byte of an archive passes through here: reading across volume boundaries, seeking relative to
// the archive's start, the backwards signature search and buffered writing.
class ZipVolumeStore
{
public:
    // The values nest: Split and Spanned contain the Segmented bit, and BinarySplit contains
    // Split, so a test has to compare the whole mask. For example, 0x70 is segmented, split and
    // binary split, but not spanned.
    enum State : uint32_t {
        Opened = 0x01,
        ReadOnly = 0x02,
        ManagedFile = 0x04,
        ExistingArchive = 0x08,
        Segmented = 0x10,
        Split = 0x30,
        BinarySplit = 0x70,
        Spanned = 0x90,
    };
    enum SeekKind { FromBeginning = 0, FromEnd = 1, Forward = 2 };

    static constexpr uint32_t writeBufferSize = 65536;
    static constexpr uint32_t searchBufferSize = 32768;

    ZipVolumeStore();
    ZipVolumeStore(const ZipVolumeStore&) = delete;
    ZipVolumeStore& operator=(const ZipVolumeStore&) = delete;
    virtual ~ZipVolumeStore();

    // Modes: 1 open, 3 open read-only, 4 create (truncates), 12 create after the file's content.
    void open(ZipDevice& file, int mode, bool fileManaged);
    // Writes what waits in the write buffer; the storage stays usable.
    void close();

    unsigned read(void* buffer, unsigned size, bool atOnce);
    void write(const void* buffer, unsigned size, bool atOnce);
    void flush();
    void seek(uint64_t offset, int kind);
    int64_t locateSignature(const char signature[4], uint64_t maxDepth);
    uint64_t position() const;
    [[noreturn]] void throwError(int code) const;

    void setSegmentationMode(unsigned lastVolume);
    void changeVolume(unsigned volume);
    // Flushes and closes the current volume, then creates the one that follows; bytesNeeded is
    // what the callback receives as progress.
    void nextVolume(uint64_t bytesNeeded);
    void seekInBinary(int64_t offset, bool fromVolumeStart);
    void ensureNamesHandler();

    // Setting up segmented archives: callbacks and the archive's path.
    void setSpannedCallback(ZipVolumeCallback* callback) { m_spannedCallback = callback; }
    void setSplitCallback(ZipVolumeCallback* callback) { m_splitCallback = callback; }
    void setArchivePath(const std::wstring& path) { m_archivePath = path; }

    ZipDevice* file() const { return m_file; }
    std::wstring filePath() const;
    uint32_t state() const { return m_state; }
    bool isOpened() const { return m_state & Opened; }
    bool isReadOnly() const { return m_state & ReadOnly; }
    bool isExistingArchive() const { return m_state & ExistingArchive; }
    bool isSegmented() const { return m_state & Segmented; }
    bool isSplit() const { return (m_state & Split) == Split; }
    bool isBinarySplit() const { return (m_state & BinarySplit) == BinarySplit; }
    bool isSpanned() const { return (m_state & Spanned) == Spanned; }
    bool isClosed() const;
    unsigned currentVolume() const { return m_currentVolume; }
    unsigned lastVolume() const { return m_lastVolume; }
    uint64_t bytesBeforeArchive() const { return m_bytesBeforeArchive; }
    void setBytesBeforeArchive(uint64_t bytes) { m_bytesBeforeArchive = bytes; }
    const std::vector<uint64_t>& binaryVolumeSizes() const { return m_binaryVolumeSizes; }
    void setBinaryVolumeSizes(std::vector<uint64_t> sizes) { m_binaryVolumeSizes = std::move(sizes); }

private:
    void flushBuffer();
    uint64_t freeSpaceOnVolume() const;
    void callVolumeCallback(uint64_t progress, int reason);
    void openVolumeForReading(const std::wstring& name);

    // Not owned. It stays the same object while volumes are closed and opened through it.
    ZipDevice* m_file = nullptr;
    uint32_t m_lastVolume = 0;
    uint32_t m_splitVolumeSize = 0;
    uint32_t m_bytesInWriteBuffer = 0;
    // For a split volume this is its capacity, for a spanned one the space last measured;
    // freeSpaceOnVolume() subtracts what is used.
    uint64_t m_freeSpace = 0;
    ZipBuffer m_writeBuffer;
    uint64_t m_bytesWrittenToVolume = 0;
    // Zero-based; UINT32_MAX stands for no volume chosen yet, and adding 1 to it wraps to 0.
    uint32_t m_currentVolume = UINT32_MAX;
    uint64_t m_bytesBeforeArchive = 0;
    uint32_t m_writeBufferSize = writeBufferSize;
    uint32_t m_searchBufferSize = searchBufferSize;
    ZipVolumeCallback* m_spannedCallback = nullptr;
    ZipVolumeCallback* m_splitCallback = nullptr;
    uint32_t m_state = 0;
    ZipVolumeCallback* m_callbackInUse = nullptr;
    std::wstring m_archivePath;
    ZipDiskDevice m_internalFile;
    ZipVolumeNamer* m_namesHandler = nullptr;
    // Entry i is the size of volume i. nextVolume() appends entries while writing; otherwise
    // setBinaryVolumeSizes() has to supply them before any seek across volumes.
    std::vector<uint64_t> m_binaryVolumeSizes;
    bool m_ownsNamesHandler = false;
};

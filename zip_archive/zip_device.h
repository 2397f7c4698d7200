#pragma once

#include <cstdint>
#include <string>

// The abstract file under an archive: a file in memory or on disk.
class ZipDevice
{
public:
    enum SeekOrigin { Begin = 0, Current = 1, End = 2 };

    // Open flags: access in the low 2 bits, sharing in 0x70, create and do-not-truncate.
    enum OpenFlags : unsigned {
        ReadOnly = 0x0,
        WriteOnly = 0x1,
        ReadWrite = 0x2,
        ShareExclusive = 0x10,
        ShareDenyWrite = 0x20,
        ShareDenyRead = 0x30,
        ShareDenyNone = 0x40,
        Create = 0x1000,
        NoTruncate = 0x2000,
    };

    ZipDevice() = default;
    ZipDevice(const ZipDevice&) = delete;
    ZipDevice& operator=(const ZipDevice&) = delete;

    virtual bool open(const wchar_t* path, unsigned openFlags, bool throwOnError);
    virtual void close() = 0;
    virtual void flush() = 0;
    virtual uint64_t position() const = 0;
    virtual uint64_t seek(int64_t offset, int origin) = 0;
    virtual uint64_t length() = 0;
    virtual bool setLength(uint64_t length) = 0;
    virtual void seekToBegin();
    virtual void seekToEnd();
    virtual std::wstring filePath() const;
    virtual unsigned read(void* buffer, unsigned count) = 0;
    virtual void write(const void* buffer, unsigned count) = 0;
    virtual bool isClosed() const = 0;
    virtual ~ZipDevice() = default;

    // Seeks to an unsigned offset from the beginning (or back from the end); an offset beyond the
    // signed range is taken from the other side.
    uint64_t safeSeek(uint64_t offset, bool fromBeginning = true);
};

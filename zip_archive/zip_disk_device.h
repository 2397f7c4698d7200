#pragma once

#include "zip_device.h"

// A file on disk through POSIX descriptors, always in binary mode; every failing call throws
// ZipError with errno as the cause code and the file's path.
class ZipDiskDevice : public ZipDevice
{
public:
    ZipDiskDevice() = default;
    ZipDiskDevice(const wchar_t* path, unsigned openFlags);
    ~ZipDiskDevice() override;

    bool open(const wchar_t* path, unsigned openFlags, bool throwOnError) override;
    void close() override;
    void flush() override;
    uint64_t position() const override;
    uint64_t seek(int64_t offset, int origin) override;
    uint64_t length() override;
    bool setLength(uint64_t length) override;
    std::wstring filePath() const override { return m_path; }
    unsigned read(void* buffer, unsigned count) override;
    void write(const void* buffer, unsigned count) override;
    bool isClosed() const override { return m_fd == -1; }

private:
    [[noreturn]] void throwErrno() const;

    int m_fd = -1;
    std::wstring m_path;
};

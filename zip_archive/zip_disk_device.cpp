/*
 * Implements the device interface on one POSIX descriptor, with m_fd equal to -1 meaning closed.
 * open() sets m_fd and m_path, and the other calls work on the descriptor's own file position, so
 * a seek decides where the next read or write lands. Failures are raised through throwErrno;
 * setLength, and open without throwOnError, return false instead.
 */
#include "zip_disk_device.h"

#include "zip_code_pages.h"
#include "zip_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ZipDiskDevice::ZipDiskDevice(const wchar_t* path, unsigned openFlags)
{
    open(path, openFlags, true);
}

ZipDiskDevice::~ZipDiskDevice()
{
    // The result is ignored because a destructor must not throw; a caller that needs to know about
    // a failed close calls close() first.
    if (m_fd != -1)
        ::close(m_fd);
}

void ZipDiskDevice::throwErrno() const
{
    // With errno at 0 the exception would carry no cause, so EIO stands in.
    ZipError::throwException(errno ? errno : EIO, m_path);
}

bool ZipDiskDevice::open(const wchar_t* path, unsigned openFlags, bool throwOnError)
{
    close();
    int flags = O_CLOEXEC;
    switch (openFlags & 3) {
    case WriteOnly: flags |= O_WRONLY; break;
    case ReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    if (openFlags & Create)
        flags |= O_CREAT;
    // Writing modes empty an existing file unless NoTruncate is given.
    if ((openFlags & 3) != ReadOnly && !(openFlags & NoTruncate))
        flags |= O_TRUNC;
    // The sharing bits have no counterpart in POSIX descriptors: files are always shared.
    m_path = path ? path : L"";
    const std::string nativePath = zipWideToUtf8(m_path);
    int fd = -1;
    do {
        fd = ::open(nativePath.c_str(), flags, 0666);
    } while (fd == -1 && errno == EINTR);
    if (fd == -1) {
        if (throwOnError)
            throwErrno();
        return false;
    }
    m_fd = fd;
    return true;
}

void ZipDiskDevice::close()
{
    if (m_fd == -1)
        return;
    const int fd = m_fd;
    // Reset before the system call, so that a throw below cannot make the destructor close the
    // same number twice.
    m_fd = -1;
    m_path.clear();
    if (::close(fd) != 0 && errno != EINTR)
        throwErrno();
}

void ZipDiskDevice::flush()
{
    // EINVAL comes from descriptors that cannot be synchronised, such as pipes, and does not count
    // as a failure.
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        throwErrno();
}

uint64_t ZipDiskDevice::position() const
{
    const off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0)
        throwErrno();
    return static_cast<uint64_t>(pos);
}

uint64_t ZipDiskDevice::seek(int64_t offset, int origin)
{
    const int whence = origin == Current ? SEEK_CUR : origin == End ? SEEK_END : SEEK_SET;
    const off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (pos < 0)
        throwErrno();
    return static_cast<uint64_t>(pos);
}

uint64_t ZipDiskDevice::length()
{
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        throwErrno();
    return static_cast<uint64_t>(info.st_size);
}

bool ZipDiskDevice::setLength(uint64_t length)
{
    return ::ftruncate(m_fd, static_cast<off_t>(length)) == 0;
}

unsigned ZipDiskDevice::read(void* buffer, unsigned count)
{
    auto* out = static_cast<char*>(buffer);
    unsigned total = 0;
    while (total < count) {
        const ssize_t n = ::read(m_fd, out + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno();
        }
        // End of file: the caller gets fewer bytes than it asked for, possibly 0.
        if (n == 0)
            break;
        total += static_cast<unsigned>(n);
    }
    return total;
}

void ZipDiskDevice::write(const void* buffer, unsigned count)
{
    const auto* in = static_cast<const char*>(buffer);
    unsigned total = 0;
    while (total < count) {
        const ssize_t n = ::write(m_fd, in + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno();
        }
        // A write without progress or error would loop for ever, so it is reported as a full disk.
        if (n == 0) {
            errno = ENOSPC;
            throwErrno();
        }
        total += static_cast<unsigned>(n);
    }
}

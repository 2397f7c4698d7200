/*
 * Creates new files that only their owner can read and write, and writes whole buffers to a
 * descriptor.
 */
#include "owner_only_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int OwnerOnlyFile::createNew(const char *path)
{
    int fd;
    do {
        // O_EXCL makes an existing name fail with EEXIST, which CrashReportUtil::handle takes as
        // the sign to try the next number.
        fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool OwnerOnlyFile::writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        // A write may accept only part of the data, so the rest is offered again.
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

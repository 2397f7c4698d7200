/*
 * Forces written data or a folder's entries onto the disk with fsync. An open Qt file is synced
 * through its own descriptor, a path through one opened just for the sync, and both end in the
 * same retry loop and error report.
 */
#include "file_sync.h"

#include <QFile>
#include <QFileDevice>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace attachment_file_storage_impl {

namespace {

bool syncDescriptor(int fd, QString *error, bool *diskFull)
{
    // A signal can interrupt the wait, which is no refusal by the disk, so the call is repeated.
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return true;
    // Kept before anything else runs, since later calls may overwrite errno.
    const int code = errno;
    if (diskFull)
        *diskFull = code == ENOSPC || code == EDQUOT;
    *error = QString::fromLocal8Bit(std::strerror(code));
    return false;
}

bool syncPath(const QString &path, int flags, QString *error, bool *diskFull)
{
    // Cleared here because syncDescriptor leaves it untouched on success.
    if (diskFull)
        *diskFull = false;
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const bool synced = syncDescriptor(fd, error, diskFull);
    ::close(fd);
    return synced;
}

} // namespace

bool FileSync::syncFile(QFileDevice &file, QString *error, bool *diskFull)
{
    if (diskFull)
        *diskFull = false;
    // Qt's buffer must reach the system first: fsync covers only what the kernel already holds.
    if (!file.flush()) {
        *error = file.errorString();
        if (diskFull)
            *diskFull = file.error() == QFileDevice::ResourceError;
        return false;
    }
    return syncDescriptor(file.handle(), error, diskFull);
}

bool FileSync::syncFile(const QString &path, QString *error, bool *diskFull)
{
    return syncPath(path, O_RDONLY, error, diskFull);
}

bool FileSync::syncDirectory(const QString &path, QString *error, bool *diskFull)
{
    return syncPath(path, O_RDONLY | O_DIRECTORY, error, diskFull);
}

} // namespace attachment_file_storage_impl

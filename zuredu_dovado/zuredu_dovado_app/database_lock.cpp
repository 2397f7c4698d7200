#include "database_lock.h"

#include "storage_diagnostics.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lock file's holder, when the file names one: its process id, and whether that process still runs (a holder on
// another host is taken to run, since nothing here can tell).
struct LockHolder
{
    bool isKnown = false;
    qint64 pid = 0;
    QString hostName;
    QString applicationName;
    bool runs = false;
};

LockHolder holderOf(const QLockFile &lockFile)
{
    LockHolder holder;
    holder.isKnown = lockFile.getLockInfo(&holder.pid, &holder.hostName, &holder.applicationName);
    if (!holder.isKnown)
        return holder;
    const bool isThisHost = holder.hostName.isEmpty() || holder.hostName == QSysInfo::machineHostName();
    holder.runs = !isThisHost || (holder.pid > 0 && (::kill(pid_t(holder.pid), 0) == 0 || errno == EPERM));
    return holder;
}

// How long a holder may take from making its lock file to writing its process into it: a lock file that names no
// process and is younger than this may be one being written.
constexpr qint64 kLockFileWritingMsec = 10 * 1000;

// Removes a lock file that names no process (empty, as a crash between making and writing it or a power loss leaves
// it, or overwritten), unless a process holds it open under its lock, as every live holder does once it has written
// it, or it may still be being written. True when it was removed.
bool removeUnreadableLockFile(const QString &lockFilePath)
{
    const QByteArray path = QFile::encodeName(lockFilePath);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool isRemoved = false;
    struct stat opened = {};
    struct stat named = {};
    // Under its lock, and still the file the path names: one who removed it first and made a new one is left alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
        const qint64 modifiedMsec = qint64(opened.st_mtim.tv_sec) * 1000 + opened.st_mtim.tv_nsec / 1000000;
        if (qAbs(QDateTime::currentMSecsSinceEpoch() - modifiedMsec) >= kLockFileWritingMsec) {
            isRemoved = ::unlink(path.constData()) == 0;
            if (isRemoved) {
                qWarning().noquote() << "The lock file" << lockFilePath
                                     << "named no process and nothing held it: it is replaced";
            }
        }
    }
    ::close(fd);
    return isRemoved;
}

// Writes and removes a small file beside the lock file, as taking the lock does: 0 when that works, else the
// system's error.
int writeProbeError(const QString &lockFilePath)
{
    const QByteArray probe = QFile::encodeName(lockFilePath + QStringLiteral(".probe-%1").arg(::getpid()));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    // As much as a lock file holds, and written through to the disk: a full one refuses it.
    const QByteArray bytes(256, 'x');
    int error = 0;
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fsync(fd) != 0)
        error = errno != 0 ? errno : EIO;
    ::close(fd);
    ::unlink(probe.constData());
    return error;
}

// Why a lock attempt failed, and what to do about it: a process that runs and holds the lock, a full disk, a
// folder the server may not write, or, failing those, what the lock file could not be.
QString lockFailureText(const QLockFile &lockFile, const QString &lockFilePath, const LockHolder &holder)
{
    const QString quotedPath = QLatin1Char('"') + lockFilePath + QLatin1Char('"');
    const QString folderPath = QFileInfo(lockFilePath).absolutePath();
    const QString folder = QLatin1Char('"') + folderPath + QLatin1Char('"');
    if (lockFile.error() == QLockFile::LockFailedError && (!holder.isKnown || holder.runs)) {
        // The holder is named so that the person knows what to stop.
        QString named = QStringLiteral("Another process");
        if (holder.isKnown) {
            named = QStringLiteral("Process %1").arg(holder.pid);
            if (!holder.applicationName.isEmpty())
                named += QStringLiteral(" (%1)").arg(holder.applicationName);
            if (!holder.hostName.isEmpty())
                named += QStringLiteral(" on host %1").arg(holder.hostName);
        }
        return QStringLiteral("Database is locked by another process. ") + named
               + QStringLiteral(" holds the lock file ") + quotedPath
               + QStringLiteral(": a server already runs on this storage folder. Stop it first (Ctrl+C on its "
                                "console, or systemctl stop ZureduDovado for the installed service), or give this "
                                "one another --storage-dir.");
    }
    // No process that runs holds it: the lock file could not be written (or one an ended process left could not
    // be replaced), and QLockFile keeps the system's reason to itself. A file written beside it tells.
    const QString left = holder.isKnown
        ? QStringLiteral(" The lock file there is left by process %1, which no longer runs; it is replaced once the "
                         "lock can be written.")
              .arg(holder.pid)
        : QString();
    const int error = writeProbeError(lockFilePath);
    if (error == ENOSPC || error == EDQUOT) {
        return QStringLiteral("Cannot take the database lock: the disk of ") + folder + QStringLiteral(" is full (")
               + QString::fromLocal8Bit(::strerror(error)) + QStringLiteral("), so the lock file ") + quotedPath
               + QStringLiteral(" cannot be written. Free some space on it, or choose another storage folder with "
                                "--storage-dir.")
               + left;
    }
    const QString cause = StorageDiagnostics::explainWriteRefusal(folderPath, error);
    if (!cause.isEmpty() || lockFile.error() == QLockFile::PermissionError) {
        return QStringLiteral("Cannot take the database lock: the lock file ") + quotedPath
               + QStringLiteral(" cannot be created in ") + folder + QStringLiteral(". ")
               + (cause.isEmpty() ? QStringLiteral("Give the user that runs the server write access to its storage "
                                                   "folder, or choose another one with --storage-dir.")
                                  : cause)
               + left;
    }
    return QStringLiteral("Cannot take the database lock: the lock file ") + quotedPath
           + QStringLiteral(" cannot be created or read in ") + folder
           + (error != 0 ? QStringLiteral(" (") + QString::fromLocal8Bit(::strerror(error)) + QLatin1Char(')')
                         : QString())
           + QLatin1Char('.') + left;
}

} // namespace

QString DatabaseLock::databaseFilePath(const QString &storageDir)
{
    const QString storagePath = QFileInfo(storageDir).absoluteFilePath();
    return QFileInfo(storagePath + QLatin1String("/zuredu_dovado_database_v") + QString::number(9)
                     + QLatin1String(".db"))
        .absoluteFilePath();
}

QString DatabaseLock::lockFilePath(const QString &databaseFilePath)
{
    return databaseFilePath + QLatin1String(".lock");
}

std::unique_ptr<QLockFile> DatabaseLock::tryLock(const QString &databaseFilePath, QString *failureText,
                                                 bool *heldByAnother)
{
    const QString path = lockFilePath(databaseFilePath);
    auto lockFile = std::make_unique<QLockFile>(path);
    // Stale only when its process no longer runs, never by age. The lock attempt itself removes such a file,
    // after checking under its own guard that it is still stale: QLockFile::removeStaleLockFile would remove the
    // file of a live process caught between creating and locking it, and two servers would both hold the lock.
    lockFile->setStaleLockTime(0);
    if (lockFile->tryLock(0))
        return lockFile;
    // The file may be unreadable for a moment while its holder writes it: a holder not named is taken to run.
    bool isHeld = lockFile->error() == QLockFile::LockFailedError;
    LockHolder holder = isHeld ? holderOf(*lockFile) : LockHolder();
    if (isHeld && !holder.isKnown && removeUnreadableLockFile(path)) {
        if (lockFile->tryLock(0))
            return lockFile;
        isHeld = lockFile->error() == QLockFile::LockFailedError;
        holder = isHeld ? holderOf(*lockFile) : LockHolder();
    }
    if (failureText)
        *failureText = lockFailureText(*lockFile, path, holder);
    if (heldByAnother)
        *heldByAnother = isHeld && (!holder.isKnown || holder.runs);
    return nullptr;
}

/*
 * Turns a failed folder creation, a refused write or an unusable database file into a sentence
 * that names the cause and the remedy. The functions share no state: they ask the system at the
 * time of the call, and an empty string from an explain function means that it found no cause it
 * knows. makePath and explainDatabaseFailure first obtain the errno, then pass it to
 * explainWriteRefusal, which looks at the mount, then the owner, then the permission bits.
 */
#include "storage_diagnostics.h"

#include "data_layer_exception.h"
#include "sqlite_result_code.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QString quoted(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// "user \"root\" (uid 0)", or the number alone for a user the system does not name.
QString userText(uid_t uid)
{
    struct passwd entry {};
    struct passwd *found = nullptr;
    // getpwuid_r stores the entry's strings in this buffer, so the name is copied into the QString
    // before the buffer goes. An entry too long for 1024 bytes makes the call fail, and the number
    // alone is shown.
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return QStringLiteral("user \"%1\" (uid %2)").arg(QString::fromLocal8Bit(found->pw_name)).arg(uid);
    return QStringLiteral("uid %1").arg(uid);
}

bool isOnReadOnlyFileSystem(const QByteArray &path)
{
    struct statvfs fileSystem {};
    return ::statvfs(path.constData(), &fileSystem) == 0 && (fileSystem.f_flag & ST_RDONLY) != 0;
}

// The tail of a sentence: callers end their own text with a comma and a space, as in "(chown), or
// choose another storage folder with --storage-dir."
QString otherFolderAdvice(const StorageDiagnostics::Folder &folder)
{
    return QStringLiteral("or choose another %1 with %2.").arg(folder.name, folder.option);
}

} // namespace

bool StorageDiagnostics::makePath(const QString &path, QString *reason, const Folder &folder)
{
    if (QDir().mkpath(path))
        return true;
    // QDir::mkpath does not say why. The parts of the path are made once more, one by one, to learn which one
    // fails and the system's reason for it.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString part;
    // The path grows by one name a round: /var/lib/x is tried as /var, /var/lib and /var/lib/x.
    // cleanPath has already taken out dot parts and doubled slashes.
    for (const QString &name : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        part += QLatin1Char('/') + name;
        const QFileInfo info(part);
        if (info.isDir())
            continue;
        if (info.exists()) {
            *reason = quoted(part) + QStringLiteral(" exists and is not a folder: move it aside, ")
                + otherFolderAdvice(folder);
            return false;
        }
        // The umask narrows 0777. EEXIST is no failure: another process may have made the folder
        // since the check above, and the walk goes on.
        if (::mkdir(QFile::encodeName(part).constData(), 0777) != 0 && errno != EEXIST) {
            // Kept before the calls below, which may overwrite errno.
            const int error = errno;
            // The folder that holds the new one is what refuses it.
            const QString cause = explainWriteRefusal(QFileInfo(part).absolutePath(), error, folder);
            *reason = systemReason(error) + QStringLiteral(" on ") + quoted(part) + QStringLiteral(": ")
                + (cause.isEmpty() ? QStringLiteral("create the folder for the user that runs the server, ")
                           + otherFolderAdvice(folder)
                                   : cause);
            return false;
        }
    }
    return true;
}

QString StorageDiagnostics::explainWriteRefusal(const QString &path, int error, const Folder &folder)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Without an errno the system is asked: access either grants writing, and there is no cause to
    // name, or gives an errno that goes through the same checks as a given one.
    if (error == 0) {
        if (::access(encoded.constData(), W_OK) == 0)
            return QString();
        error = errno;
    }
    // A read-only mount refuses every user, root included, whatever the permission bits say.
    if (error == EROFS || isOnReadOnlyFileSystem(encoded)) {
        return QStringLiteral("The file system of ") + quoted(path)
            + QStringLiteral(" is mounted read-only. Mount it read-write, or choose a %1 on another file system with "
                             "%2.")
                  .arg(folder.name, folder.option);
    }
    // Other errors, such as ENOSPC for a full disk, say nothing about owners or permissions, so no
    // cause is claimed.
    if (error != EACCES && error != EPERM)
        return QString();
    struct stat status {};
    if (::stat(encoded.constData(), &status) != 0)
        return QString();
    if (status.st_uid != ::geteuid()) {
        return quoted(path) + QStringLiteral(" belongs to ") + userText(status.st_uid)
            + QStringLiteral(", and the server runs as ") + userText(::geteuid())
            + QStringLiteral(". Give it to the user that runs the server (chown), ") + otherFolderAdvice(folder);
    }
    // The mode is shown as chmod takes it: 0100444 masked with 07777 leaves 0444, which prints in
    // octal as 444 and is padded to 0444.
    return quoted(path) + QStringLiteral(" belongs to the user that runs the server, but its permissions (%1) do not "
                                         "let that user write to it. Give its owner write access (chmod u+w), ")
                              .arg(QString::number(status.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0')))
        + otherFolderAdvice(folder);
}

QString StorageDiagnostics::explainDatabaseFailure(const DataLayerException &exception, const QString &databaseFilePath)
{
    const SQLiteResultCode code(exception.resultCode());
    if (code.isCorrupt())
        return damagedDatabaseText(databaseFilePath);
    if (code.isNotADatabase()) {
        return quoted(databaseFilePath)
            + QStringLiteral(" is not a database, or a damaged one: the server cannot use it. Move it aside (keep "
                             "it for recovery) to start with a new, empty database, or put back a backup of it.");
    }
    if (code.isCannotOpenOrWrite()) {
        // The result code does not carry the system's reason, so the file is opened once more to
        // get an errno. Without O_CREAT a missing file stays missing. If the open succeeds, the
        // cause lies elsewhere and the answer is empty.
        const int fd = ::open(QFile::encodeName(databaseFilePath).constData(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return QString();
        }
        const int error = errno;
        const QString cause = explainWriteRefusal(databaseFilePath, error);
        return QStringLiteral("Cannot open ") + quoted(databaseFilePath) + QStringLiteral(" for reading and writing: ")
            + systemReason(error) + QStringLiteral(". ")
            + (cause.isEmpty() ? QStringLiteral("Give the user that runs the server read and write access to it.")
                               : cause);
    }
    return QString();
}

QString StorageDiagnostics::networkFileSystemName(long fileSystemType)
{
    // The kernel's magic numbers of the file systems whose files live on another machine.
    static constexpr struct {
        unsigned long type;
        const char *name;
    } kNetworkFileSystems[] = {
        {0x6969, "NFS"},          {0x517B, "SMB"},     {0xFF534D42, "CIFS"},  {0xFE534D42, "SMB2"},
        {0x00C36400, "Ceph"},     {0x5346414F, "AFS"}, {0x6B414653, "AFS"},   {0x73757245, "Coda"},
        {0x564C, "NCP"},          {0x01021997, "9P"},  {0x0BD00BD0, "Lustre"}, {0x47504653, "GPFS"},
    };
    // The list holds 32-bit numbers, while a type with its top bit set may arrive sign-extended:
    // CIFS as 0xFFFFFFFFFF534D42 is cut back to 0xFF534D42 and found.
    const auto type = static_cast<unsigned long>(fileSystemType) & 0xFFFFFFFFul;
    for (const auto &known : kNetworkFileSystems) {
        if (known.type == type)
            return QLatin1String(known.name);
    }
    return QString();
}

QString StorageDiagnostics::explainNetworkFileSystem(const QString &folder)
{
    struct statfs fileSystem {};
    // A folder that does not exist yet makes statfs fail, which gives the same empty answer as a
    // local disk, so the folder must be there before it is asked about.
    if (::statfs(QFile::encodeName(folder).constData(), &fileSystem) != 0)
        return QString();
    const QString name = networkFileSystemName(static_cast<long>(fileSystem.f_type));
    if (name.isEmpty())
        return QString();
    return quoted(folder) + QStringLiteral(" is on a network file system (%1). The database's write-ahead log needs "
                                           "memory shared through a file beside it, which a network file system does "
                                           "not give: choose a storage folder on a local disk with --storage-dir.")
                                .arg(name);
}

QString StorageDiagnostics::damagedDatabaseText(const QString &databaseFilePath)
{
    // The log beside the file holds commits of the damaged file: SQLite would play it into a copy put in its place.
    return QStringLiteral("The database file ") + quoted(databaseFilePath)
        + QStringLiteral(" is damaged: the server stops and leaves it as it is. Move it aside together with its log "
                         "files ")
        + quoted(databaseFilePath + QLatin1String("-wal")) + QStringLiteral(" and ")
        + quoted(databaseFilePath + QLatin1String("-shm"))
        + QStringLiteral(" beside it, restore it from a copy, then start the server again.");
}

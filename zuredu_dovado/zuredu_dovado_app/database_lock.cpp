#include "database_lock.h"

#include "storage_diagnostics.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace {

// Why a lock attempt failed, and what to do about it.
QString lockFailureText(const QLockFile &lockFile, const QString &lockFilePath)
{
    const QString quotedPath = QLatin1Char('"') + lockFilePath + QLatin1Char('"');
    const QString folder = QLatin1Char('"') + QFileInfo(lockFilePath).absolutePath() + QLatin1Char('"');
    switch (lockFile.error()) {
    case QLockFile::LockFailedError: {
        // The holder is named so that the person knows what to stop; the file may be unreadable for a moment
        // while its holder writes it.
        qint64 pid = 0;
        QString hostName;
        QString applicationName;
        QString holder = QStringLiteral("Another process");
        if (lockFile.getLockInfo(&pid, &hostName, &applicationName)) {
            holder = QStringLiteral("Process %1").arg(pid);
            if (!applicationName.isEmpty())
                holder += QStringLiteral(" (%1)").arg(applicationName);
            if (!hostName.isEmpty())
                holder += QStringLiteral(" on host %1").arg(hostName);
        }
        return QStringLiteral("Database is locked by another process. ") + holder
               + QStringLiteral(" holds the lock file ") + quotedPath
               + QStringLiteral(": a server already runs on this storage folder. Stop it first (Ctrl+C on its "
                                "console, or systemctl stop ZureduDovado for the installed service), or give this "
                                "one another --storage-dir.");
    }
    case QLockFile::PermissionError: {
        // QLockFile keeps the system's reason to itself; the folder is asked for it.
        const QString cause = StorageDiagnostics::explainWriteRefusal(QFileInfo(lockFilePath).absolutePath(), 0);
        return QStringLiteral("Cannot take the database lock: the lock file ") + quotedPath
               + QStringLiteral(" cannot be created in ") + folder + QStringLiteral(". ")
               + (cause.isEmpty() ? QStringLiteral("Give the user that runs the server write access to its storage "
                                                   "folder, or choose another one with --storage-dir.")
                                  : cause);
    }
    case QLockFile::NoError:
    case QLockFile::UnknownError:
        break;
    }
    return QStringLiteral("Cannot take the database lock: the lock file ") + quotedPath
           + QStringLiteral(" cannot be created or read in ") + folder + QLatin1Char('.');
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
    if (failureText)
        *failureText = lockFailureText(*lockFile, path);
    if (heldByAnother)
        *heldByAnother = lockFile->error() == QLockFile::LockFailedError;
    return nullptr;
}

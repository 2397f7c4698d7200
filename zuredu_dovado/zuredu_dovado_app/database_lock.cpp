#include "database_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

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

std::unique_ptr<QLockFile> DatabaseLock::tryLock(const QString &databaseFilePath)
{
    auto lockFile = std::make_unique<QLockFile>(lockFilePath(databaseFilePath));
    // Stale only when its process no longer runs, never by age. The lock attempt itself removes such a file,
    // after checking under its own guard that it is still stale: QLockFile::removeStaleLockFile would remove the
    // file of a live process caught between creating and locking it, and two servers would both hold the lock.
    lockFile->setStaleLockTime(0);
    if (!lockFile->tryLock(0))
        return nullptr;
    return lockFile;
}

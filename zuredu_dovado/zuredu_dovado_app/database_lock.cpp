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
    lockFile->setStaleLockTime(0);
    lockFile->removeStaleLockFile();
    if (!lockFile->tryLock(0))
        return nullptr;
    return lockFile;
}

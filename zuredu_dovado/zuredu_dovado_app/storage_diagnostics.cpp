#include "storage_diagnostics.h"

#include "data_layer_exception.h"
#include "sqlite_result_code.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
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

} // namespace

bool StorageDiagnostics::makePath(const QString &path, QString *reason)
{
    if (QDir().mkpath(path))
        return true;
    // QDir::mkpath does not say why. The parts of the path are made once more, one by one, to learn which one
    // fails and the system's reason for it.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString part;
    for (const QString &name : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        part += QLatin1Char('/') + name;
        const QFileInfo info(part);
        if (info.isDir())
            continue;
        if (info.exists()) {
            *reason = quoted(part) + QStringLiteral(" exists and is not a folder");
            return false;
        }
        if (::mkdir(QFile::encodeName(part).constData(), 0777) != 0 && errno != EEXIST) {
            const int error = errno;
            *reason = systemReason(error) + QStringLiteral(" on ") + quoted(part);
            return false;
        }
    }
    return true;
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
        const int fd = ::open(QFile::encodeName(databaseFilePath).constData(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return QString();
        }
        const int error = errno;
        return QStringLiteral("Cannot open ") + quoted(databaseFilePath) + QStringLiteral(" for reading and writing: ")
            + systemReason(error) + QStringLiteral(". Give the user that runs the server read and write access to it.");
    }
    return QString();
}

QString StorageDiagnostics::damagedDatabaseText(const QString &databaseFilePath)
{
    return QStringLiteral("The database file ") + quoted(databaseFilePath)
        + QStringLiteral(" is damaged: the server stops and leaves it as it is. Restore it from a copy, then start the "
                         "server again.");
}

#include "file_util.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <limits>

namespace {

constexpr qint64 kReadChunkSize = 1048576;

}

bool FileUtil::readAll(const QString &filePath, QByteArray *data)
{
    QFile file(filePath);
    if (!file.exists()) {
        qCritical() << "File does not exist:" << filePath << ".";
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical() << "Cannot open file:" << filePath << ";" << file.errorString();
        return false;
    }

    QByteArray result;
    const qint64 sizeHint = file.size();
    if (sizeHint > 0 && sizeHint < std::numeric_limits<qsizetype>::max())
        result.reserve(static_cast<qsizetype>(sizeHint));

    QByteArray buffer(kReadChunkSize, Qt::Uninitialized);
    while (!file.atEnd()) {
        const qint64 count = file.read(buffer.data(), buffer.size());
        if (count < 0) {
            qCritical() << "Cannot read file:" << filePath << ";" << file.errorString();
            return false;
        }
        if (count == 0)
            break;  // files of /proc and pipes may report no end while giving nothing more
        result.append(buffer.constData(), static_cast<qsizetype>(count));
    }

    *data = std::move(result);
    return true;
}

bool FileUtil::writeAll(const QString &filePath, const QByteArray &data)
{
    const bool isNewFile = !QFileInfo::exists(filePath);

    // The new content goes to a temporary file beside the target, which replaces the target only after
    // everything was written and flushed; a failure at any step leaves the old file as it was.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCritical() << "Cannot write file:" << filePath << ".";
        return false;
    }
    if (isNewFile && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qCritical() << "Cannot write file:" << filePath << ".";
        file.cancelWriting();
        return false;
    }

    const char *remaining = data.constData();
    qint64 remainingCount = data.size();
    while (remainingCount > 0) {
        const qint64 written = file.write(remaining, remainingCount);
        if (written <= 0) {
            qCritical() << "Cannot write file:" << filePath << ".";
            file.cancelWriting();
            return false;
        }
        remaining += written;
        remainingCount -= written;
    }

    if (!file.commit()) {
        qCritical() << "Cannot write file:" << filePath << ".";
        return false;
    }
    return true;
}

/*
 * Derives an attachment's paths from its id by string work alone; only ensureDirectory touches the
 * disk. directoryOf and attachmentsDirOf undo the joins made in filePath, so a change to its
 * folder levels must be matched there.
 */
#include "attachment_file_layout.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace attachment_file_storage_impl {

QString AttachmentFileLayout::filePath(const QString &attachmentsDir, qint64 attachmentId)
{
    uchar idBytes[8];
    // The byte order is fixed so that an id hashes to the same path on every machine.
    qToLittleEndian<qint64>(attachmentId, idBytes);
    const QString hex = QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(idBytes, sizeof(idBytes)), QCryptographicHash::Sha1).toHex());
    return attachmentsDir + QLatin1Char('/') + hex.left(2) + QLatin1Char('/') + hex.mid(2, 2) + QLatin1Char('/')
           + hex.mid(4);
}

QString AttachmentFileLayout::thumbnailPath(const QString &attachmentsDir, qint64 attachmentId)
{
    return filePath(attachmentsDir, attachmentId) + QLatin1String("_thumb.png");
}

bool AttachmentFileLayout::ensureDirectory(const QString &dirPath)
{
    if (QDir::isRelativePath(dirPath))
        return false;
    QDir dir(dirPath);
    if (dir.exists())
        return true;
    return dir.mkpath(dir.absolutePath()) && dir.exists();
}

QString AttachmentFileLayout::directoryOf(const QString &filePath)
{
    return filePath.left(filePath.lastIndexOf(QLatin1Char('/')));
}

QString AttachmentFileLayout::attachmentsDirOf(const QString &filePath)
{
    // Three cuts: D/ab/cd/ef... gives D/ab/cd, then D/ab, then D.
    return directoryOf(directoryOf(directoryOf(filePath)));
}

} // namespace attachment_file_storage_impl

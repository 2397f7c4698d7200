/*
 * Runs mount and umount to place a tmpfs over a temporary folder, and writes one filler file there
 * until only about a chosen number of bytes is free.
 */
#include "small_file_system.h"

#include <QFile>
#include <QProcess>

#include <sys/statvfs.h>

SmallFileSystem::SmallFileSystem(const QString &size)
{
    m_mounted = m_dir.isValid()
                && QProcess::execute(QStringLiteral("mount"),
                                     {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                      QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_dir.path()})
                       == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    // Runs before m_dir is destroyed, so the folder is no longer a mount point when it is removed.
    // With -l the detaching works even while a file on it is still open.
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
}

qint64 SmallFileSystem::freeBytes() const
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

bool SmallFileSystem::fill(qint64 keep)
{
    constexpr qint64 kPage = 4096;
    QFile filler(fillerPath());
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray block(64 * 1024, 'x');
    qint64 excess = freeBytes() - keep;
    while (excess >= kPage) {
        // Whole pages only: an excess of 10000 bytes gives 10000 / 4096 * 4096 = 8192, and at most
        // 64 KiB goes out per pass.
        const qint64 size = std::min<qint64>(block.size(), excess / kPage * kPage);
        if (filler.write(block.constData(), size) != size || !filler.flush())
            return false;
        excess = freeBytes() - keep;
    }
    return true;
}

bool SmallFileSystem::release()
{
    return QFile::remove(fillerPath());
}

QString SmallFileSystem::fillerPath() const
{
    return m_dir.filePath(QStringLiteral("filler"));
}

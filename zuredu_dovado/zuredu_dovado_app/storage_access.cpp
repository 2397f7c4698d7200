#include "storage_access.h"

#include <QDebug>
#include <QFile>

#include <ftw.h>
#include <sys/stat.h>

namespace StorageAccess {

namespace {

constexpr mode_t OthersAccess = S_IRWXG | S_IRWXO;

// nftw calls back without a context of its own; the walk runs once, at start, on the thread that started it.
thread_local Taken *walkTaken = nullptr;

int takeFromEntry(const char *path, const struct stat *status, int kind, struct FTW *)
{
    // A link is left alone (chmod would follow it); an entry that could not be looked at has no mode to go by.
    if (kind != FTW_F && kind != FTW_D && kind != FTW_DNR && kind != FTW_DP)
        return 0;
    if ((status->st_mode & OthersAccess) == 0)
        return 0;
    if (::chmod(path, status->st_mode & 07777 & ~OthersAccess) == 0)
        ++walkTaken->entries;
    else
        ++walkTaken->failed;
    return 0;
}

} // namespace

void ownerOnlyFromNowOn()
{
    ::umask(OthersAccess);
}

Taken takeOthersAccess(const QString &folder)
{
    Taken taken;
    walkTaken = &taken;
    // Physical: a symbolic link is an entry of its own, never the way into another tree. A few descriptors at once
    // is plenty for a tree a few levels deep.
    ::nftw(QFile::encodeName(folder).constData(), &takeFromEntry, 16, FTW_PHYS);
    walkTaken = nullptr;
    if (taken.entries > 0 || taken.failed > 0) {
        (taken.failed == 0 ? qInfo() : qWarning()).noquote()
            << QStringLiteral("The storage folder %1 held %2 files and folders that other accounts of "
                              "this machine could read or enter, left so by an older version; they are "
                              "now its owner's only%3.")
                   .arg(folder)
                   .arg(taken.entries + taken.failed)
                   .arg(taken.failed == 0
                            ? QString()
                            : QStringLiteral(" but for %1, whose access could not be changed").arg(taken.failed));
    }
    return taken;
}

} // namespace StorageAccess

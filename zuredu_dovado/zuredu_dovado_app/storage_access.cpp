#include "storage_access.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace StorageAccess {

namespace {

constexpr mode_t OthersAccess = S_IRWXG | S_IRWXO;

// nftw calls back without a context of its own; the walk runs once, at start, on the thread that started it.
struct Walk {
    Taken *taken = nullptr;
    QStringList links;
};
thread_local Walk *currentWalk = nullptr;

int takeFromEntry(const char *path, const struct stat *status, int kind, struct FTW *)
{
    // A link is left alone here (chmod would follow it): the walk looks at where it leads afterwards.
    if (kind == FTW_SL || kind == FTW_SLN) {
        currentWalk->links.append(QFile::decodeName(path));
        return 0;
    }
    // An entry that could not be looked at has no mode to go by.
    if (kind != FTW_F && kind != FTW_D && kind != FTW_DNR && kind != FTW_DP)
        return 0;
    if ((status->st_mode & OthersAccess) == 0)
        return 0;
    if (::chmod(path, status->st_mode & 07777 & ~OthersAccess) == 0)
        ++currentWalk->taken->entries;
    else
        ++currentWalk->taken->failed;
    return 0;
}

bool isWithin(const QString &path, const QStringList &roots)
{
    for (const QString &root : roots) {
        if (path == root || path.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace

void ownerOnlyFromNowOn()
{
    ::umask(OthersAccess);
}

Taken takeOthersAccess(const QString &folder, const QStringList &linkedFolders)
{
    Taken taken;
    Walk walk;
    walk.taken = &taken;
    currentWalk = &walk;
    // The folder itself may be a link (moved to a bigger disk and linked back): its real place is walked. Inside,
    // the walk is physical: a link is an entry of its own, chmod would follow it. The server's own folders that are
    // links are walked where they lead when what they lead to is the server's account's (another account's folder
    // keeps the access its owner gave, even to a server run by root), once each (a link back into the tree walks
    // nothing twice); any other link could lead anywhere, a whole file system when the server runs as root, and is
    // only named.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString root = canonical.isEmpty() ? folder : canonical;
    QStringList walked;
    QStringList pending{root};
    QStringList notFollowed;
    while (!pending.isEmpty()) {
        const QString next = pending.takeFirst();
        walked.append(next);
        walk.links.clear();
        // A few descriptors at once is plenty for a tree a few levels deep.
        ::nftw(QFile::encodeName(next).constData(), &takeFromEntry, 16, FTW_PHYS);
        for (const QString &link : std::as_const(walk.links)) {
            const QFileInfo target(QFileInfo(link).canonicalFilePath());
            const QString targetPath = target.absoluteFilePath();
            const bool isOwnFolder = QFileInfo(link).absolutePath() == root
                && linkedFolders.contains(QFileInfo(link).fileName()) && target.isDir()
                && target.ownerId() == ::geteuid();
            // A link up the tree would take in what holds the storage folder.
            const bool holdsWalked = std::any_of(walked.cbegin(), walked.cend(),
                                                 [&](const QString &w) { return isWithin(w, {targetPath}); });
            if (!isOwnFolder || holdsWalked) {
                notFollowed.append(link);
                continue;
            }
            if (!isWithin(targetPath, walked))
                pending.append(targetPath);
        }
    }
    currentWalk = nullptr;
    if (taken.entries > 0 || taken.failed > 0) {
        (taken.failed == 0 && notFollowed.isEmpty() ? qInfo() : qWarning()).noquote()
            << QStringLiteral("The storage folder %1 held %2 files and folders that other accounts of "
                              "this machine could read or enter, left so by an older version; they are "
                              "now its owner's only%3%4.")
                   .arg(folder)
                   .arg(taken.entries + taken.failed)
                   .arg(taken.failed == 0
                            ? QString()
                            : QStringLiteral(" but for %1, whose access could not be changed").arg(taken.failed))
                   .arg(notFollowed.isEmpty()
                            ? QString()
                            : QStringLiteral("; these symbolic links were not followed, and what they lead to "
                                             "keeps the access it has: %1")
                                  .arg(notFollowed.join(QStringLiteral(", "))));
    } else if (!notFollowed.isEmpty()) {
        qWarning().noquote() << QStringLiteral("The storage folder %1 holds symbolic links that were not followed; "
                                               "what they lead to keeps the access it has: %2.")
                                    .arg(folder, notFollowed.join(QStringLiteral(", ")));
    }
    return taken;
}

} // namespace StorageAccess

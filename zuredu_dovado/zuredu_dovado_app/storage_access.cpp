#include "storage_access.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace StorageAccess {

namespace {

constexpr mode_t OthersAccess = S_IRWXG | S_IRWXO;

// A descriptor closed when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }

private:
    int m_fd;
};

bool sameEntry(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The walk goes by descriptors: every entry is opened relative to its folder's descriptor without following a link,
// and its mode is changed on that descriptor, so that a folder swapped for a link while the walk runs leads it
// nowhere else.
struct Walk {
    QStringList linkedFolders;
    Taken taken;
    QStringList notFollowed;
    QStringList hardLinked;
    // The folders walked, by device and inode: a folder reached twice (through an allowed link) is walked once.
    QSet<QPair<dev_t, ino_t>> walked;
    // Whether the storage folder's own access was taken: when nothing else's was, it is a folder made as `mkdir`
    // makes one (./scripts/run makes it so before the first start), not what an older version left open.
    bool rootTaken = false;

    void take(int fd, const struct stat &status)
    {
        if ((status.st_mode & OthersAccess) == 0)
            return;
        if (::fchmod(fd, status.st_mode & 07777 & ~OthersAccess) == 0)
            ++taken.entries;
        else
            ++taken.failed;
    }

    void walkFolder(int folderFd, const QString &path, bool isRoot)
    {
        struct stat status { };
        if (::fstat(folderFd, &status) != 0 || walked.contains({status.st_dev, status.st_ino}))
            return;
        walked.insert({status.st_dev, status.st_ino});
        const int takenBefore = taken.entries;
        take(folderFd, status);
        if (isRoot)
            rootTaken = taken.entries > takenBefore;
        // The listing reads a descriptor of its own; the entries are opened relative to folderFd.
        const int listingFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR *listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
        if (!listing) {
            if (listingFd >= 0)
                ::close(listingFd);
            return;
        }
        QList<QByteArray> names;
        while (const struct dirent *entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(listing);
        for (const QByteArray &name : std::as_const(names))
            walkEntry(folderFd, name, path + QLatin1Char('/') + QFile::decodeName(name), isRoot);
    }

    void walkEntry(int folderFd, const QByteArray &name, const QString &path, bool inRoot)
    {
        const Descriptor entry(::openat(folderFd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat status { };
        if (!entry.isValid() || ::fstat(entry.get(), &status) != 0)
            return;
        if (S_ISLNK(status.st_mode)) {
            walkLink(folderFd, name, path, inRoot);
            return;
        }
        if (S_ISDIR(status.st_mode)) {
            const Descriptor folder(
                ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat opened { };
            // Swapped since it was looked at: what lies there now is not walked.
            if (folder.isValid() && ::fstat(folder.get(), &opened) == 0 && sameEntry(opened, status))
                walkFolder(folder.get(), path, false);
            return;
        }
        if (!S_ISREG(status.st_mode) || (status.st_mode & OthersAccess) == 0)
            return;
        // A file with another name elsewhere (a hard link to a file outside the storage) is not the storage's alone
        // to close.
        if (status.st_nlink > 1) {
            hardLinked.append(path);
            return;
        }
        const Descriptor file(
            ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened { };
        if (!file.isValid() || ::fstat(file.get(), &opened) != 0 || !sameEntry(opened, status) || opened.st_nlink > 1) {
            ++taken.failed;
            return;
        }
        take(file.get(), opened);
    }

    // A link is followed only when it is one of the server's own folders, right in the storage folder, and leads to
    // a folder of the server's own account that is not the storage folder or one that holds it (a link up the tree
    // would take in the storage folder's surroundings); a folder reached twice is walked once.
    void walkLink(int folderFd, const QByteArray &name, const QString &path, bool inRoot)
    {
        if (!inRoot || !linkedFolders.contains(QFile::decodeName(name))) {
            notFollowed.append(path);
            return;
        }
        const Descriptor folder(::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat status { };
        if (!folder.isValid() || ::fstat(folder.get(), &status) != 0 || status.st_uid != ::geteuid()
            || rootAndAbove.contains({status.st_dev, status.st_ino})) {
            notFollowed.append(path);
            return;
        }
        walkFolder(folder.get(), path, false);
    }

    // The storage folder and the folders that hold it: a link to one of them would take in the storage folder's
    // surroundings.
    QSet<QPair<dev_t, ino_t>> rootAndAbove;

    void noteRootAndAbove(int rootFd)
    {
        int current = ::openat(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level < 256 && current >= 0; ++level) {
            struct stat status { };
            if (::fstat(current, &status) != 0)
                break;
            rootAndAbove.insert({status.st_dev, status.st_ino});
            const int parent = ::openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat parentStatus { };
            const bool isTop = parent < 0 || ::fstat(parent, &parentStatus) != 0 || sameEntry(parentStatus, status);
            ::close(current);
            current = parent;
            if (isTop)
                break;
        }
        if (current >= 0)
            ::close(current);
    }
};

} // namespace

void ownerOnlyFromNowOn()
{
    ::umask(OthersAccess);
}

Taken takeOthersAccess(const QString &folder, const QStringList &linkedFolders)
{
    Walk walk;
    walk.linkedFolders = linkedFolders;
    // The folder itself may be a link (moved to a bigger disk and linked back): its real place is walked. Inside,
    // no link is followed but the server's own folders named in linkedFolders, where they lead to a folder of the
    // server's account (another account's folder keeps the access its owner gave, even to a server run by root);
    // any other link could lead anywhere, a whole file system when the server runs as root, and is only named.
    const Descriptor root(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.isValid()) {
        walk.noteRootAndAbove(root.get());
        // Entries are named where they really lie.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        walk.walkFolder(root.get(), canonical.isEmpty() ? folder : canonical, true);
    }
    const Taken &taken = walk.taken;
    const QString notFollowed = walk.notFollowed.isEmpty()
        ? QString()
        : QStringLiteral("; these symbolic links were not followed, and what they lead to keeps the access it has: %1")
              .arg(walk.notFollowed.join(QStringLiteral(", ")));
    const QString hardLinked = walk.hardLinked.isEmpty()
        ? QString()
        : QStringLiteral("; these files have other names elsewhere (hard links) and keep the access they have: %1")
              .arg(walk.hardLinked.join(QStringLiteral(", ")));
    if (walk.rootTaken && taken.entries == 1 && taken.failed == 0 && notFollowed.isEmpty() && hardLinked.isEmpty()) {
        qInfo().noquote() << QStringLiteral("The storage folder %1 could be entered by other accounts of this machine, "
                                            "as a folder made by mkdir can; it is now its owner's only.")
                                 .arg(folder);
    } else if (taken.entries > 0 || taken.failed > 0) {
        (taken.failed == 0 && notFollowed.isEmpty() && hardLinked.isEmpty() ? qInfo() : qWarning()).noquote()
            << QStringLiteral("The storage folder %1 held %2 files and folders that other accounts of "
                              "this machine could read or enter, left so by an older version; they are "
                              "now its owner's only%3%4%5.")
                   .arg(folder)
                   .arg(taken.entries + taken.failed)
                   .arg(taken.failed == 0
                            ? QString()
                            : QStringLiteral(" but for %1, whose access could not be changed").arg(taken.failed))
                   .arg(notFollowed, hardLinked);
    } else if (!walk.notFollowed.isEmpty() && hardLinked.isEmpty()) {
        qWarning().noquote() << QStringLiteral("The storage folder %1 holds symbolic links that were not followed; "
                                               "what they lead to keeps the access it has: %2.")
                                    .arg(folder, walk.notFollowed.join(QStringLiteral(", ")));
    } else if (!hardLinked.isEmpty()) {
        qWarning().noquote() << QStringLiteral("The storage folder %1 holds entries that were left as they are%2%3.")
                                    .arg(folder, notFollowed, hardLinked);
    }
    return taken;
}

} // namespace StorageAccess

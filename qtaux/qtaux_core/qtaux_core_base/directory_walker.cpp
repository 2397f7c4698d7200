/*
 * Holds the way from the roots down to the current directory as a stack of listings. Each next()
 * takes one entry from the top listing, pushes a directory's contents before returning the
 * directory itself, and pops listings that are used up.
 */
#include "directory_walker.h"

#include <QDir>

DirectoryWalker::DirectoryWalker(const QStringList &rootPaths)
    : m_rootPaths(rootPaths)
{
    reset();
}

void DirectoryWalker::reset()
{
    m_stack.clear();
    Level roots;
    roots.entries.reserve(m_rootPaths.size());
    for (const QString &path : m_rootPaths)
        roots.entries.append(QFileInfo(path));
    m_stack.append(roots);
}

QFileInfo DirectoryWalker::next()
{
    while (!m_stack.isEmpty()) {
        Level &level = m_stack.last();
        if (level.nextIndex >= level.entries.size()) {
            m_stack.removeLast();
            continue;
        }
        // Copied, with the index already advanced, because the append below may reallocate the
        // stack and leave level dangling.
        const QFileInfo entry = level.entries.at(level.nextIndex++);
        if (!entry.exists())
            continue; // vanished since it was listed, or a dangling link
        if (entry.isDir()) {
            const QString canonicalPath = entry.canonicalFilePath();
            if (!isBeingWalked(canonicalPath)) {
                Level contents;
                contents.canonicalPath = canonicalPath;
                contents.entries = QDir(entry.absoluteFilePath())
                                       .entryInfoList(QDir::Dirs | QDir::Files | QDir::Drives | QDir::NoDotAndDotDot,
                                                      QDir::Unsorted);
                m_stack.append(std::move(contents));
            }
        }
        return entry;
    }
    return QFileInfo();
}

bool DirectoryWalker::isBeingWalked(const QString &canonicalPath) const
{
    // Compares with the open levels alone: a directory whose level was popped is walked again when
    // another link leads to it.
    for (const Level &level : m_stack) {
        if (!level.canonicalPath.isEmpty() && level.canonicalPath == canonicalPath)
            return true;
    }
    return false;
}

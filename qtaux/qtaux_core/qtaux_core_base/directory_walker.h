#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

// Walks directory trees depth-first, each directory before its contents, the roots in the order given.
// Links to directories are followed, except into a directory that is already being walked higher up, so a
// link cycle ends the descent instead of looping.
class DirectoryWalker
{
public:
    explicit DirectoryWalker(const QStringList &rootPaths);

    // Starts the walk again from the roots.
    void reset();
    // The next existing entry, or an empty QFileInfo (empty file path) once the walk is over.
    QFileInfo next();

private:
    // One directory being walked: its pending entries and its canonical path (empty for the roots' level).
    struct Level {
        QFileInfoList entries;
        qsizetype nextIndex = 0;
        QString canonicalPath;
    };

    bool isBeingWalked(const QString &canonicalPath) const;

    QStringList m_rootPaths;
    QList<Level> m_stack;
};

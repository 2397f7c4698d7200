#pragma once

// A small file system of a test's own (tmpfs) in a temporary folder, unmounted when it goes: a storage folder on it
// runs out of space when the test wants it to. Mounting needs root; isMounted says whether it worked.

#include <QString>
#include <QTemporaryDir>

class SmallFileSystem
{
public:
    // size as mount takes it ("16m").
    explicit SmallFileSystem(const QString &size);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

    // The bytes an unprivileged writer may still use; -1 when that cannot be told.
    qint64 freeBytes() const;
    // Takes all but about keep bytes of the free space into one file (to the file system's 4 KiB pages), which
    // release gives back.
    bool fill(qint64 keep);
    bool release();

private:
    QString fillerPath() const;

    QTemporaryDir m_dir;
    bool m_mounted = false;
};

#pragma once

#include <QMetaType>
#include <QString>

// The volume holding a path and the space the path itself takes. Null when the path is neither a file
// nor a directory.
class DiskUseInfo
{
public:
    DiskUseInfo() = default;
    DiskUseInfo(const QString &path, qint64 totalSpaceInBytes, qint64 freeSpaceInBytes, qint64 usedSpaceInBytes);

    bool isNull() const { return m_isNull; }
    // The observed path, in native separators.
    const QString &path() const { return m_path; }
    qint64 totalSpaceInBytes() const { return m_totalSpaceInBytes; }
    // Free bytes of the volume, not reduced by per-user quotas or reserved blocks.
    qint64 freeSpaceInBytes() const { return m_freeSpaceInBytes; }
    // The size of the file, or the sum of the sizes of all files below the directory.
    qint64 usedSpaceInBytes() const { return m_usedSpaceInBytes; }

private:
    bool m_isNull = true;
    QString m_path;
    qint64 m_totalSpaceInBytes = 0;
    qint64 m_freeSpaceInBytes = 0;
    qint64 m_usedSpaceInBytes = 0;
};

Q_DECLARE_METATYPE(DiskUseInfo)

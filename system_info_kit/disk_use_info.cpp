/*
 * Fills in a measured disk sample, which is non-null even when its byte counts are zero.
 */
#include "disk_use_info.h"

DiskUseInfo::DiskUseInfo(const QString &path, qint64 totalSpaceInBytes, qint64 freeSpaceInBytes, qint64 usedSpaceInBytes)
    : m_isNull(false)
    , m_path(path)
    , m_totalSpaceInBytes(totalSpaceInBytes)
    , m_freeSpaceInBytes(freeSpaceInBytes)
    , m_usedSpaceInBytes(usedSpaceInBytes)
{
}

/*
 * Keeps the latest sample of the path, storing it before changed() so that listeners already read
 * the new value.
 */
#include "disk_use_info_monitor_impl.h"

namespace system_info_kit_impl {

DiskUseInfoMonitorImpl::DiskUseInfoMonitorImpl(const QString &path, QObject *parent)
    : DiskUseInfoMonitor(path, parent)
{
}

void DiskUseInfoMonitorImpl::onDiskUseInfoChanged(const DiskUseInfo &diskUseInfo)
{
    m_diskUseInfo = diskUseInfo;
    emit changed();
}

}  // namespace system_info_kit_impl

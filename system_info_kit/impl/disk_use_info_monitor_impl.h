#pragma once

#include "disk_use_info_monitor.h"

namespace system_info_kit_impl {

class DiskUseInfoMonitorImpl : public DiskUseInfoMonitor
{
    Q_OBJECT

public:
    DiskUseInfoMonitorImpl(const QString &path, QObject *parent);

    const DiskUseInfo &diskUseInfo() const override { return m_diskUseInfo; }

    // Receives a sample of the worker: stores it and announces it.
    void onDiskUseInfoChanged(const DiskUseInfo &diskUseInfo);

private:
    DiskUseInfo m_diskUseInfo;
};

}  // namespace system_info_kit_impl

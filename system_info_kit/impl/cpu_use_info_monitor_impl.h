#pragma once

#include "cpu_use_info_monitor.h"

namespace system_info_kit_impl {

class CpuUseInfoMonitorImpl : public CpuUseInfoMonitor
{
    Q_OBJECT

public:
    explicit CpuUseInfoMonitorImpl(QObject *parent);

    const CpuUseInfo &cpuUseInfo() const override { return m_cpuUseInfo; }

    // Receives a sample of the worker: stores it and announces it.
    void onCpuUseInfoChanged(const CpuUseInfo &cpuUseInfo);

private:
    CpuUseInfo m_cpuUseInfo;
};

}  // namespace system_info_kit_impl

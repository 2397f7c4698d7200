/*
 * Keeps the worker's latest sample, storing it before changed() so that listeners already read the
 * new value.
 */
#include "cpu_use_info_monitor_impl.h"

namespace system_info_kit_impl {

CpuUseInfoMonitorImpl::CpuUseInfoMonitorImpl(QObject *parent)
    : CpuUseInfoMonitor(parent)
{
}

void CpuUseInfoMonitorImpl::onCpuUseInfoChanged(const CpuUseInfo &cpuUseInfo)
{
    m_cpuUseInfo = cpuUseInfo;
    emit changed();
}

}  // namespace system_info_kit_impl

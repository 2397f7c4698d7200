/*
 * Fills in a measured processor sample; the null flag is cleared whatever the figures, so three
 * zeros still count as a reading.
 */
#include "cpu_use_info.h"

CpuUseInfo::CpuUseInfo(double totalCpuUsageInPercents, double cpuUsageByCurrentProcessInPercents,
                       double cpuUsageByMainThreadInPercents)
    : m_isNull(false)
    , m_totalCpuUsageInPercents(totalCpuUsageInPercents)
    , m_cpuUsageByCurrentProcessInPercents(cpuUsageByCurrentProcessInPercents)
    , m_cpuUsageByMainThreadInPercents(cpuUsageByMainThreadInPercents)
{
}

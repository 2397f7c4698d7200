#pragma once

#include <QMetaType>

// Processor use since the previous sample, in percents. Null when the measurement failed.
class CpuUseInfo
{
public:
    CpuUseInfo() = default;
    CpuUseInfo(double totalCpuUsageInPercents, double cpuUsageByCurrentProcessInPercents,
               double cpuUsageByMainThreadInPercents);

    bool isNull() const { return m_isNull; }
    // Busy share of the machine's processor time.
    double totalCpuUsageInPercents() const { return m_totalCpuUsageInPercents; }
    // Share of the machine's processor time that this process used.
    double cpuUsageByCurrentProcessInPercents() const { return m_cpuUsageByCurrentProcessInPercents; }
    // Share of this process's processor time that its main thread used.
    double cpuUsageByMainThreadInPercents() const { return m_cpuUsageByMainThreadInPercents; }

private:
    bool m_isNull = true;
    double m_totalCpuUsageInPercents = 0;
    double m_cpuUsageByCurrentProcessInPercents = 0;
    double m_cpuUsageByMainThreadInPercents = 0;
};

Q_DECLARE_METATYPE(CpuUseInfo)

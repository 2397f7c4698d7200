#pragma once

#include <QtGlobal>

// Memory of the machine and of this process, measured on demand. Null when the measurement failed.
class RamInfo
{
public:
    RamInfo() = default;
    RamInfo(quint64 totalPhysicalMemoryInBytes, quint64 availablePhysicalMemoryInBytes, quint64 workingSetSizeInBytes);

    // One synchronous measurement on the calling thread.
    static RamInfo current();

    bool isNull() const { return m_isNull; }
    quint64 totalPhysicalMemoryInBytes() const { return m_totalPhysicalMemoryInBytes; }
    quint64 availablePhysicalMemoryInBytes() const { return m_availablePhysicalMemoryInBytes; }
    // The physical memory this process occupies now (its resident set).
    quint64 workingSetSizeInBytes() const { return m_workingSetSizeInBytes; }

private:
    bool m_isNull = true;
    quint64 m_totalPhysicalMemoryInBytes = 0;
    quint64 m_availablePhysicalMemoryInBytes = 0;
    quint64 m_workingSetSizeInBytes = 0;
};

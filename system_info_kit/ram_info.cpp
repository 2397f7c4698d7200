/*
 * Builds a non-null RamInfo from three byte counts; current() returns whatever the fetcher
 * measures at that moment, so no reading is stored between calls.
 */
#include "ram_info.h"

#include "impl/ram_info_fetcher.h"

RamInfo::RamInfo(quint64 totalPhysicalMemoryInBytes, quint64 availablePhysicalMemoryInBytes, quint64 workingSetSizeInBytes)
    : m_isNull(false)
    , m_totalPhysicalMemoryInBytes(totalPhysicalMemoryInBytes)
    , m_availablePhysicalMemoryInBytes(availablePhysicalMemoryInBytes)
    , m_workingSetSizeInBytes(workingSetSizeInBytes)
{
}

RamInfo RamInfo::current()
{
    return system_info_kit_impl::RamInfoFetcher::fetch();
}

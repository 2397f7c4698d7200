/*
 * Combines the machine's memory figures with this process's resident set; if either reading fails,
 * it logs the error and returns a default-constructed RamInfo rather than partial figures.
 */
#include "ram_info_fetcher.h"

#include "proc_readings.h"

#include <QDebug>

#include <unistd.h>

namespace system_info_kit_impl {

RamInfo RamInfoFetcher::fetch()
{
    QByteArray memInfo;
    quint64 total = 0;
    quint64 available = 0;
    if (!readProcFile("/proc/meminfo", &memInfo) || !parseMemInfo(memInfo, &total, &available)) {
        qCritical() << "Error on reading /proc/meminfo";
        return RamInfo();
    }

    QByteArray selfStat;
    qint64 residentPages = 0;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0 || !readProcFile("/proc/self/stat", &selfStat) || !parseTaskResidentPages(selfStat, &residentPages)) {
        qCritical() << "Error on reading /proc/self/stat";
        return RamInfo();
    }

    // The resident set is counted in pages: 2500 pages of 4096 bytes give 10240000 bytes.
    return RamInfo(total, available, static_cast<quint64>(residentPages) * static_cast<quint64>(pageSize));
}

}  // namespace system_info_kit_impl

#pragma once

#include "cpu_use_info.h"

#include <QByteArray>
#include <QtGlobal>

// Readings of the kernel's /proc files behind the resource monitors. Times are in clock ticks; only
// their ratios are used.
namespace system_info_kit_impl {

struct CpuTimes
{
    qint64 systemIdle = 0;   // idle and waiting for I/O, all processors
    qint64 systemTotal = 0;  // every state, idle included, all processors
    qint64 process = 0;      // user and system time of this process
    qint64 mainThread = 0;   // user and system time of the process's main thread
};

// The content of a /proc file (they report no size, so they are read to their end); false on failure.
bool readProcFile(const char *path, QByteArray *content);

// The "cpu" line of /proc/stat.
bool parseSystemCpuTimes(const QByteArray &procStat, qint64 *idle, qint64 *total);
// User plus system time of a /proc/<pid>/stat or /proc/<pid>/task/<tid>/stat record.
bool parseTaskCpuTime(const QByteArray &taskStat, qint64 *ticks);
// The resident set, in pages, of a /proc/<pid>/stat record.
bool parseTaskResidentPages(const QByteArray &taskStat, qint64 *pages);
// MemTotal and MemAvailable of /proc/meminfo, in bytes.
bool parseMemInfo(const QByteArray &memInfo, quint64 *totalBytes, quint64 *availableBytes);

// The shares of processor time between two readings.
CpuUseInfo cpuUseInfoBetween(const CpuTimes &previous, const CpuTimes &current);

}  // namespace system_info_kit_impl

#pragma once

// One sample of the server's resources: uptime, disk, memory, CPU and data rates, as ServerHealthResponse
// carries it.

#include "value_fields.h"

#include <QString>

// The null sample has every number 0.
class ZureduDovadoHealth
{
#define ZureduDovadoHealth_FIELDS(F)                                                                                   \
    F(qint64, serverUptimeInMillis, {}, "m_serverUptimeInMillis")                                                      \
    F(qint64, samplingTimestampInMillis, {}, "m_samplingTimestampInMillis")                                            \
    F(qint64, totalDiskSpaceInBytes, {}, "m_totalDiskSpaceInBytes")                                                    \
    /* Not part of the text. */                                                                                        \
    F(qint64, freeDiskSpaceInBytes, {}, "")                                                                            \
    F(qint64, diskSpaceUsedByDatabaseInBytes, {}, "m_diskSpaceUsedByDatabaseInBytes")                                  \
    F(qint64, diskSpaceUsedByAttachmentsInBytes, {}, "m_diskSpaceUsedByAttachmentsInBytes")                            \
    F(qint64, totalRamInBytes, {}, "m_totalRamInBytes")                                                                \
    F(qint64, freeRamInBytes, {}, "m_freeRamInBytes")                                                                  \
    F(qint64, ramUsedByCurrentProcessInBytes, {}, "m_ramUsedByCurrentProcessInBytes")                                  \
    F(double, totalCpuUsageInPercents, {}, "m_totalCpuUsageInPercents")                                                \
    F(double, cpuUsageByCurrentProcessInPercents, {}, "m_cpuUsageByCurrentProcessInPercents")                          \
    F(double, cpuUsageByMainThreadInPercents, {}, "m_cpuUsageByMainThreadInPercents")                                  \
    F(int, tcpDataInputInBytesPerSecond, {}, "m_tcpDataInputInBytesPerSecond")                                         \
    F(int, tcpDataOutputInBytesPerSecond, {}, "m_tcpDataOutputInBytesPerSecond")                                       \
    F(int, udpDataInputInBytesPerSecond, {}, "m_udpDataInputInBytesPerSecond")                                         \
    F(int, udpDataOutputInBytesPerSecond, {}, "m_udpDataOutputInBytesPerSecond")
    TESMAR_VALUE_FIELDS(ZureduDovadoHealth)
};

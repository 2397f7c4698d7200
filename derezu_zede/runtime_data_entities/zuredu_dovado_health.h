/*
 * Holds one resource sample as a plain value class whose members come from a single field list.
 * The same list also drives the text that the .cpp builds, so a field is added or changed in one
 * place. Nothing here measures or checks a value.
 */
#pragma once

// One sample of the server's resources: uptime, disk, memory, CPU and data rates, as ServerHealthResponse
// carries it.

#include "value_fields.h"

#include <QString>

// The null sample has every number 0.
class ZureduDovadoHealth
{
// Each entry gives type, name, initial value and how the field shows in the text. Byte amounts are
// 64-bit because an int ends at 2147483647, just under 2 GiB, while the int rates can express up
// to that many bytes per second. Notes inside the list must be block comments: the trailing
// backslash joins the lines first, so a // comment would swallow the rest of the list.
#define ZureduDovadoHealth_FIELDS(F)                                                                                   \
    F(qint64, serverUptimeInMillis, {}, Value)                                                                         \
    F(qint64, samplingTimestampInMillis, {}, Value)                                                                    \
    F(qint64, totalDiskSpaceInBytes, {}, Value)                                                                        \
    /* Not part of the text. */                                                                                        \
    F(qint64, freeDiskSpaceInBytes, {}, Hidden)                                                                        \
    F(qint64, diskSpaceUsedByDatabaseInBytes, {}, Value)                                                               \
    F(qint64, diskSpaceUsedByAttachmentsInBytes, {}, Value)                                                            \
    F(qint64, totalRamInBytes, {}, Value)                                                                              \
    F(qint64, freeRamInBytes, {}, Value)                                                                               \
    F(qint64, ramUsedByCurrentProcessInBytes, {}, Value)                                                               \
    F(double, totalCpuUsageInPercents, {}, Value)                                                                      \
    F(double, cpuUsageByCurrentProcessInPercents, {}, Value)                                                           \
    F(double, cpuUsageByMainThreadInPercents, {}, Value)                                                               \
    F(int, tcpDataInputInBytesPerSecond, {}, Value)                                                                    \
    F(int, tcpDataOutputInBytesPerSecond, {}, Value)                                                                   \
    F(int, udpDataInputInBytesPerSecond, {}, Value)                                                                    \
    F(int, udpDataOutputInBytesPerSecond, {}, Value)
    // Expands the list above, which therefore has to be defined before this point.
    TESMAR_VALUE_FIELDS(ZureduDovadoHealth)
};

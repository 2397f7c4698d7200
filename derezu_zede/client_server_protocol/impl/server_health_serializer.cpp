/*
 * Packs a server health sample into a flat list of sixteen numbers and unpacks it again. The
 * elements are told apart only by position, so the reads in one method and the appends in the
 * other must match in order and in width. The reader collects errors along the way, and the sample
 * is built only after all reads have succeeded.
 */
#include "server_health_serializer.h"

#include "arg_list.h"
#include "arg_reader.h"

// Written by hand rather than from ZureduDovadoHealth's field list: the free disk space, fourth in the list, travels
// last and may be left out (read as -1).

namespace client_server_protocol_impl {

bool ServerHealthSerializer::fromArgs(const QByteArray &bytes, ZureduDovadoHealth *health)
{
    if (bytes.isEmpty()) {
        *health = ZureduDovadoHealth();
        return true;
    }
    ArgReader reader(bytes);
    const qint64 serverUptime = reader.readInt64();
    const qint64 samplingTimestamp = reader.readInt64();
    const qint64 totalDiskSpace = reader.readInt64();
    const qint64 diskSpaceUsedByDatabase = reader.readInt64();
    const qint64 diskSpaceUsedByAttachments = reader.readInt64();
    const qint64 totalRam = reader.readInt64();
    const qint64 freeRam = reader.readInt64();
    const qint64 ramUsedByCurrentProcess = reader.readInt64();
    const double totalCpuUsage = reader.readDouble();
    const double cpuUsageByCurrentProcess = reader.readDouble();
    const double cpuUsageByMainThread = reader.readDouble();
    // The four traffic rates are 32-bit, unlike the sizes and times above; the writer uses
    // appendInt32 for the same four.
    const qint32 tcpDataInput = reader.readInt32();
    const qint32 tcpDataOutput = reader.readInt32();
    const qint32 udpDataInput = reader.readInt32();
    const qint32 udpDataOutput = reader.readInt32();
    // Asking hasNext first lets a list of fifteen elements succeed with -1. An element that is
    // there but can't be read still sets the reader's error and fails the sample.
    const qint64 freeDiskSpace = reader.hasNext() ? reader.readInt64() : -1;
    // The check comes after the optional read so that it covers that one too; on failure the
    // caller's sample is left as it was.
    if (reader.hasError())
        return false;
    *health = ZureduDovadoHealth(serverUptime, samplingTimestamp, totalDiskSpace, freeDiskSpace, diskSpaceUsedByDatabase,
                                 diskSpaceUsedByAttachments, totalRam, freeRam, ramUsedByCurrentProcess, totalCpuUsage,
                                 cpuUsageByCurrentProcess, cpuUsageByMainThread, tcpDataInput, tcpDataOutput,
                                 udpDataInput, udpDataOutput);
    return true;
}

// Writes all sixteen elements each time, so the optional disk space is present in whatever this
// method produces, even when its value is -1.
QByteArray ServerHealthSerializer::toArgs(const ZureduDovadoHealth &health)
{
    ArgList args;
    args.appendInt64(health.serverUptimeInMillis());
    args.appendInt64(health.samplingTimestampInMillis());
    args.appendInt64(health.totalDiskSpaceInBytes());
    args.appendInt64(health.diskSpaceUsedByDatabaseInBytes());
    args.appendInt64(health.diskSpaceUsedByAttachmentsInBytes());
    args.appendInt64(health.totalRamInBytes());
    args.appendInt64(health.freeRamInBytes());
    args.appendInt64(health.ramUsedByCurrentProcessInBytes());
    args.appendDouble(health.totalCpuUsageInPercents());
    args.appendDouble(health.cpuUsageByCurrentProcessInPercents());
    args.appendDouble(health.cpuUsageByMainThreadInPercents());
    args.appendInt32(health.tcpDataInputInBytesPerSecond());
    args.appendInt32(health.tcpDataOutputInBytesPerSecond());
    args.appendInt32(health.udpDataInputInBytesPerSecond());
    args.appendInt32(health.udpDataOutputInBytesPerSecond());
    // Has to stay last: fromArgs notices its absence only by the list ending after the fifteenth
    // element. Placed fourth, as in the constructor, it would shift the twelve elements behind it.
    args.appendInt64(health.freeDiskSpaceInBytes());
    return args.toByteArray();
}

} // namespace client_server_protocol_impl

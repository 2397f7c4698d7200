#pragma once

// One sample of the server's resources: uptime, disk, memory, CPU and data rates, as ServerHealthResponse
// carries it.

#include <QString>

class ZureduDovadoHealth
{
public:
    // The null sample, every number 0.
    ZureduDovadoHealth() = default;
    ZureduDovadoHealth(qint64 serverUptimeInMillis, qint64 samplingTimestampInMillis, qint64 totalDiskSpaceInBytes,
                       qint64 freeDiskSpaceInBytes, qint64 diskSpaceUsedByDatabaseInBytes,
                       qint64 diskSpaceUsedByAttachmentsInBytes, qint64 totalRamInBytes, qint64 freeRamInBytes,
                       qint64 ramUsedByCurrentProcessInBytes, double totalCpuUsageInPercents,
                       double cpuUsageByCurrentProcessInPercents, double cpuUsageByMainThreadInPercents,
                       int tcpDataInputInBytesPerSecond, int tcpDataOutputInBytesPerSecond,
                       int udpDataInputInBytesPerSecond, int udpDataOutputInBytesPerSecond);

    bool isNull() const { return m_isNull; }
    qint64 serverUptimeInMillis() const { return m_serverUptimeInMillis; }
    qint64 samplingTimestampInMillis() const { return m_samplingTimestampInMillis; }
    qint64 totalDiskSpaceInBytes() const { return m_totalDiskSpaceInBytes; }
    qint64 freeDiskSpaceInBytes() const { return m_freeDiskSpaceInBytes; }
    qint64 diskSpaceUsedByDatabaseInBytes() const { return m_diskSpaceUsedByDatabaseInBytes; }
    qint64 diskSpaceUsedByAttachmentsInBytes() const { return m_diskSpaceUsedByAttachmentsInBytes; }
    qint64 totalRamInBytes() const { return m_totalRamInBytes; }
    qint64 freeRamInBytes() const { return m_freeRamInBytes; }
    qint64 ramUsedByCurrentProcessInBytes() const { return m_ramUsedByCurrentProcessInBytes; }
    double totalCpuUsageInPercents() const { return m_totalCpuUsageInPercents; }
    double cpuUsageByCurrentProcessInPercents() const { return m_cpuUsageByCurrentProcessInPercents; }
    double cpuUsageByMainThreadInPercents() const { return m_cpuUsageByMainThreadInPercents; }
    int tcpDataInputInBytesPerSecond() const { return m_tcpDataInputInBytesPerSecond; }
    int tcpDataOutputInBytesPerSecond() const { return m_tcpDataOutputInBytesPerSecond; }
    int udpDataInputInBytesPerSecond() const { return m_udpDataInputInBytesPerSecond; }
    int udpDataOutputInBytesPerSecond() const { return m_udpDataOutputInBytesPerSecond; }

    // The free disk space is not part of it.
    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_serverUptimeInMillis = 0;
    qint64 m_samplingTimestampInMillis = 0;
    qint64 m_totalDiskSpaceInBytes = 0;
    qint64 m_freeDiskSpaceInBytes = 0;
    qint64 m_diskSpaceUsedByDatabaseInBytes = 0;
    qint64 m_diskSpaceUsedByAttachmentsInBytes = 0;
    qint64 m_totalRamInBytes = 0;
    qint64 m_freeRamInBytes = 0;
    qint64 m_ramUsedByCurrentProcessInBytes = 0;
    double m_totalCpuUsageInPercents = 0;
    double m_cpuUsageByCurrentProcessInPercents = 0;
    double m_cpuUsageByMainThreadInPercents = 0;
    int m_tcpDataInputInBytesPerSecond = 0;
    int m_tcpDataOutputInBytesPerSecond = 0;
    int m_udpDataInputInBytesPerSecond = 0;
    int m_udpDataOutputInBytesPerSecond = 0;
};

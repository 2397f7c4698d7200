#include "zuredu_dovado_health.h"

#include "to_string_builder.h"

ZureduDovadoHealth::ZureduDovadoHealth(qint64 serverUptimeInMillis, qint64 samplingTimestampInMillis,
                                       qint64 totalDiskSpaceInBytes, qint64 freeDiskSpaceInBytes,
                                       qint64 diskSpaceUsedByDatabaseInBytes, qint64 diskSpaceUsedByAttachmentsInBytes,
                                       qint64 totalRamInBytes, qint64 freeRamInBytes,
                                       qint64 ramUsedByCurrentProcessInBytes, double totalCpuUsageInPercents,
                                       double cpuUsageByCurrentProcessInPercents, double cpuUsageByMainThreadInPercents,
                                       int tcpDataInputInBytesPerSecond, int tcpDataOutputInBytesPerSecond,
                                       int udpDataInputInBytesPerSecond, int udpDataOutputInBytesPerSecond)
    : m_isNull(false)
    , m_serverUptimeInMillis(serverUptimeInMillis)
    , m_samplingTimestampInMillis(samplingTimestampInMillis)
    , m_totalDiskSpaceInBytes(totalDiskSpaceInBytes)
    , m_freeDiskSpaceInBytes(freeDiskSpaceInBytes)
    , m_diskSpaceUsedByDatabaseInBytes(diskSpaceUsedByDatabaseInBytes)
    , m_diskSpaceUsedByAttachmentsInBytes(diskSpaceUsedByAttachmentsInBytes)
    , m_totalRamInBytes(totalRamInBytes)
    , m_freeRamInBytes(freeRamInBytes)
    , m_ramUsedByCurrentProcessInBytes(ramUsedByCurrentProcessInBytes)
    , m_totalCpuUsageInPercents(totalCpuUsageInPercents)
    , m_cpuUsageByCurrentProcessInPercents(cpuUsageByCurrentProcessInPercents)
    , m_cpuUsageByMainThreadInPercents(cpuUsageByMainThreadInPercents)
    , m_tcpDataInputInBytesPerSecond(tcpDataInputInBytesPerSecond)
    , m_tcpDataOutputInBytesPerSecond(tcpDataOutputInBytesPerSecond)
    , m_udpDataInputInBytesPerSecond(udpDataInputInBytesPerSecond)
    , m_udpDataOutputInBytesPerSecond(udpDataOutputInBytesPerSecond)
{
}

QString ZureduDovadoHealth::toString() const
{
    static const QString className = QStringLiteral("ZureduDovadoHealth");
    ToStringBuilder builder(className);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_serverUptimeInMillis"), QString::number(m_serverUptimeInMillis));
    builder.add(QStringLiteral("m_samplingTimestampInMillis"), QString::number(m_samplingTimestampInMillis));
    builder.add(QStringLiteral("m_totalDiskSpaceInBytes"), QString::number(m_totalDiskSpaceInBytes));
    builder.add(QStringLiteral("m_diskSpaceUsedByDatabaseInBytes"), QString::number(m_diskSpaceUsedByDatabaseInBytes));
    builder.add(QStringLiteral("m_diskSpaceUsedByAttachmentsInBytes"),
                QString::number(m_diskSpaceUsedByAttachmentsInBytes));
    builder.add(QStringLiteral("m_totalRamInBytes"), QString::number(m_totalRamInBytes));
    builder.add(QStringLiteral("m_freeRamInBytes"), QString::number(m_freeRamInBytes));
    builder.add(QStringLiteral("m_ramUsedByCurrentProcessInBytes"), QString::number(m_ramUsedByCurrentProcessInBytes));
    builder.add(QStringLiteral("m_totalCpuUsageInPercents"), QString::number(m_totalCpuUsageInPercents, 'g', 6));
    builder.add(QStringLiteral("m_cpuUsageByCurrentProcessInPercents"),
                QString::number(m_cpuUsageByCurrentProcessInPercents, 'g', 6));
    builder.add(QStringLiteral("m_cpuUsageByMainThreadInPercents"),
                QString::number(m_cpuUsageByMainThreadInPercents, 'g', 6));
    builder.add(QStringLiteral("m_tcpDataInputInBytesPerSecond"), QString::number(m_tcpDataInputInBytesPerSecond));
    builder.add(QStringLiteral("m_tcpDataOutputInBytesPerSecond"), QString::number(m_tcpDataOutputInBytesPerSecond));
    builder.add(QStringLiteral("m_udpDataInputInBytesPerSecond"), QString::number(m_udpDataInputInBytesPerSecond));
    builder.add(QStringLiteral("m_udpDataOutputInBytesPerSecond"), QString::number(m_udpDataOutputInBytesPerSecond));
    return builder.toString();
}

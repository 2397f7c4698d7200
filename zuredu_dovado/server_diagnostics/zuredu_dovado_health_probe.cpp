/*
 * Combines the figures of one processor monitor and two disk monitors with a direct memory query
 * into a single record, timed by a replaceable clock. health() compares the clock with the last
 * sampling time and either returns the cached record or has measure() build a new one.
 */
#include "zuredu_dovado_health_probe.h"

#include "cpu_use_info_monitor.h"
#include "disk_use_info_monitor.h"
#include "engine.h"
#include "ram_info.h"

#include <QDateTime>

namespace {

constexpr qint64 kSamplingIntervalMs = 1000;

} // namespace

ZureduDovadoHealthProbe::ZureduDovadoHealthProbe(Engine *engine, const QString &attachmentsDirectory,
                                                 QObject *parent)
    : ZureduDovadoHealthProbe(engine, attachmentsDirectory, parent, &QDateTime::currentMSecsSinceEpoch)
{
}

// Members are initialized in the order of their declaration, so m_clock must stay declared before
// m_startedUtcMillis, which calls it. The engine is used only here, for the database path.
ZureduDovadoHealthProbe::ZureduDovadoHealthProbe(Engine *engine, const QString &attachmentsDirectory,
                                                 QObject *parent, Clock clock)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_startedUtcMillis(m_clock())
    , m_cpuUseInfoMonitor(CpuUseInfoMonitor::create(this))
    , m_databaseDiskUseInfoMonitor(DiskUseInfoMonitor::create(engine->databaseFilePathName(), this))
    , m_attachmentsDiskUseInfoMonitor(DiskUseInfoMonitor::create(attachmentsDirectory, this))
{
}

const ZureduDovadoHealth &ZureduDovadoHealthProbe::health()
{
    const qint64 now = m_clock();
    // After a sampling at 5000, a request at 6000 still gets the cached record and one at 6001
    // measures. A clock set back also yields the cached record until it passes that point.
    if (m_lastSamplingUtcMillis + kSamplingIntervalMs >= now)
        return m_cachedHealth;

    m_lastSamplingUtcMillis = now;
    m_cachedHealth = measure(now);
    return m_cachedHealth;
}

ZureduDovadoHealth ZureduDovadoHealthProbe::measure(qint64 nowUtcMillis) const
{
    // Total and free space come from the database's monitor alone; the attachments add only their
    // used size, whichever disk they lie on.
    const DiskUseInfo &database = m_databaseDiskUseInfoMonitor->diskUseInfo();
    const DiskUseInfo &attachments = m_attachmentsDiskUseInfoMonitor->diskUseInfo();
    const CpuUseInfo &cpu = m_cpuUseInfoMonitor->cpuUseInfo();
    const RamInfo ram = RamInfo::current();

    // The socket workers count their traffic per connection only, so the server has no rates to give.
    constexpr int kNoTrafficRate = 0;
    return ZureduDovadoHealth(nowUtcMillis - m_startedUtcMillis, nowUtcMillis, database.totalSpaceInBytes(),
                              database.freeSpaceInBytes(), database.usedSpaceInBytes(),
                              attachments.usedSpaceInBytes(), static_cast<qint64>(ram.totalPhysicalMemoryInBytes()),
                              static_cast<qint64>(ram.availablePhysicalMemoryInBytes()),
                              static_cast<qint64>(ram.workingSetSizeInBytes()), cpu.totalCpuUsageInPercents(),
                              cpu.cpuUsageByCurrentProcessInPercents(), cpu.cpuUsageByMainThreadInPercents(),
                              kNoTrafficRate, kNoTrafficRate, kNoTrafficRate, kNoTrafficRate);
}

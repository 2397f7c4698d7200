/*
 * Runs the probe with real monitors on the fixture's database and a temporary directory, while a
 * member variable serves as its clock. Moving that variable decides whether health() measures
 * again, so no test sleeps to let the second pass. Disk figures arrive from worker threads, so the
 * tests that compare them first wait for the monitors.
 */
#include "zuredu_dovado_health_probe.h"

#include "cpu_use_info_monitor.h"
#include "disk_use_info_monitor.h"
#include "engine_fixture.h"
#include "test_timing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Must be well above 1000: the probe's last sampling time begins at 0, and the first request
// measures only if the clock is more than 1000 ms past it.
constexpr qint64 kStart = 1700000000000;

// Returns void because the ASSERT macros need that; a failed one leaves this helper, not the
// calling test.
void writeFile(const QString &path, qsizetype size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(size, 'x')), size);
}

// The probe over the fixture's engine and an attachments directory of 1234 bytes in two files, on a clock that
// the test moves.
class ZureduDovadoHealthProbeTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_TRUE(m_attachments.isValid());
        writeFile(m_attachments.filePath(QStringLiteral("1.bin")), 1000);
        ASSERT_TRUE(QDir(m_attachments.path()).mkdir(QStringLiteral("sub")));
        writeFile(m_attachments.filePath(QStringLiteral("sub/2.bin")), 234);
        // The files are written first, so the first disk sample can already find 1000 + 234 = 1234
        // bytes. The lambda reads m_now at each call, so assigning to it moves the probe's time;
        // the start time is taken here, at kStart.
        m_probe = std::make_unique<ZureduDovadoHealthProbe>(m_engine, m_attachments.path(), nullptr,
                                                            [this] { return m_now; });
    }

    void TearDown() override
    {
        // Without this the probe would live until the fixture object is destroyed, after the base
        // class has torn down its part.
        m_probe.reset();
        EngineFixture::TearDown();
    }

    DiskUseInfoMonitor *diskMonitor(const QString &path) const
    {
        for (DiskUseInfoMonitor *monitor : m_probe->findChildren<DiskUseInfoMonitor *>()) {
            // Comparing QFileInfo objects instead of strings lets two spellings of the same path
            // match.
            if (QFileInfo(monitor->path()) == QFileInfo(path))
                return monitor;
        }
        return nullptr;
    }

    // The disk monitors take their first sample on their worker threads as soon as they exist.
    void waitForDiskSamples() const
    {
        for (DiskUseInfoMonitor *monitor : m_probe->findChildren<DiskUseInfoMonitor *>()) {
            // A monitor that has its sample is skipped, as waiting for a further change could run
            // into the time limit.
            if (monitor->diskUseInfo().isNull()) {
                QSignalSpy changed(monitor, &DiskUseInfoMonitor::changed);
                ASSERT_TRUE(changed.wait(waitCeilingMs(10000))) << monitor->path().toStdString();
            }
        }
    }

    QTemporaryDir m_attachments;
    qint64 m_now = kStart;
    std::unique_ptr<ZureduDovadoHealthProbe> m_probe;
};

TEST_F(ZureduDovadoHealthProbeTest, MeasuresTheServerItsDatabaseAndItsAttachments)
{
    ASSERT_NE(diskMonitor(databasePath()), nullptr);
    ASSERT_NE(diskMonitor(m_attachments.path()), nullptr);
    waitForDiskSamples();
    const QList<CpuUseInfoMonitor *> cpuMonitors = m_probe->findChildren<CpuUseInfoMonitor *>();
    ASSERT_EQ(cpuMonitors.size(), 1);

    // Uptime is the clock minus the start time, here 250, while the timestamp is the clock itself.
    m_now = kStart + 250;
    const ZureduDovadoHealth health = m_probe->health();
    ASSERT_FALSE(health.isNull());
    EXPECT_EQ(health.serverUptimeInMillis(), 250);
    EXPECT_EQ(health.samplingTimestampInMillis(), kStart + 250);

    EXPECT_GT(health.totalDiskSpaceInBytes(), 0);
    EXPECT_GT(health.freeDiskSpaceInBytes(), 0);
    EXPECT_LE(health.freeDiskSpaceInBytes(), health.totalDiskSpaceInBytes());
    EXPECT_EQ(health.diskSpaceUsedByDatabaseInBytes(), QFileInfo(databasePath()).size());
    EXPECT_GT(health.diskSpaceUsedByDatabaseInBytes(), 0);
    EXPECT_EQ(health.diskSpaceUsedByAttachmentsInBytes(), 1234);

    EXPECT_GT(health.totalRamInBytes(), 0);
    EXPECT_GT(health.freeRamInBytes(), 0);
    EXPECT_LE(health.freeRamInBytes(), health.totalRamInBytes());
    EXPECT_GT(health.ramUsedByCurrentProcessInBytes(), 0);

    const CpuUseInfo &cpu = cpuMonitors.first()->cpuUseInfo();
    EXPECT_EQ(health.totalCpuUsageInPercents(), cpu.totalCpuUsageInPercents());
    EXPECT_EQ(health.cpuUsageByCurrentProcessInPercents(), cpu.cpuUsageByCurrentProcessInPercents());
    EXPECT_EQ(health.cpuUsageByMainThreadInPercents(), cpu.cpuUsageByMainThreadInPercents());

    EXPECT_EQ(health.tcpDataInputInBytesPerSecond(), 0);
    EXPECT_EQ(health.tcpDataOutputInBytesPerSecond(), 0);
    EXPECT_EQ(health.udpDataInputInBytesPerSecond(), 0);
    EXPECT_EQ(health.udpDataOutputInBytesPerSecond(), 0);
}

TEST_F(ZureduDovadoHealthProbeTest, MeasuresAtMostOncePerSecond)
{
    // The rows are one sequence on one probe, so their order matters. After the measurement at
    // 1100 the record holds up to and including 2100, and 2101 measures again; the repeated 2101
    // then gets the record just made.
    const struct
    {
        qint64 at;       // milliseconds after the start
        qint64 sampled;  // the sampling time of the record returned
    } cases[] = {
        {0, 0},       // the first request measures, even at once
        {900, 0},
        {1000, 0},    // exactly 1000 ms later still gets the same record
        {1100, 1100},
        {2100, 1100},
        {2101, 2101},
        {2101, 2101},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.at);
        m_now = kStart + row.at;
        const ZureduDovadoHealth &health = m_probe->health();
        ASSERT_FALSE(health.isNull());
        EXPECT_EQ(health.samplingTimestampInMillis(), kStart + row.sampled);
        EXPECT_EQ(health.serverUptimeInMillis(), row.sampled);
    }
}

TEST_F(ZureduDovadoHealthProbeTest, ARecordInBetweenIsTheSameRecord)
{
    waitForDiskSamples();
    // A copy on purpose: health() returns a reference to the cached record, which the next
    // measurement overwrites.
    const ZureduDovadoHealth first = m_probe->health();

    // The attachments grow, but a request within the second still gets the earlier figures.
    writeFile(m_attachments.filePath(QStringLiteral("3.bin")), 66);
    DiskUseInfoMonitor *attachments = diskMonitor(m_attachments.path());
    ASSERT_NE(attachments, nullptr);
    QSignalSpy changed(attachments, &DiskUseInfoMonitor::changed);
    // Waits until the monitor itself holds 1234 + 66 = 1300 bytes. Only then does the 1234 below
    // prove that the cached record was returned, and not that the new sample was late.
    while (attachments->diskUseInfo().usedSpaceInBytes() != 1300)
        ASSERT_TRUE(changed.wait(waitCeilingMs(10000)));

    m_now = kStart + 900;
    EXPECT_EQ(m_probe->health().toString(), first.toString());
    EXPECT_EQ(m_probe->health().diskSpaceUsedByAttachmentsInBytes(), 1234);

    // 1100 ms after the first record the second is over, so the probe measures and picks up the
    // monitor's 1300.
    m_now = kStart + 1100;
    EXPECT_EQ(m_probe->health().diskSpaceUsedByAttachmentsInBytes(), 1300);
}

} // namespace

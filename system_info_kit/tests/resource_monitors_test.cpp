/*
 * Runs the memory, CPU and disk measurements against the real machine, with real worker threads.
 * The monitor tests share a pattern: create a monitor, wait for its changed signal, then read the
 * sample it holds. Samples and worker shutdown pass through the Qt event loop, so these tests need
 * a QCoreApplication and call settle() after dropping a monitor before they look at the worker.
 * Disk workers are found among the application object's children, while the CPU worker is reached
 * through instance().
 */
#include "cpu_use_info_monitor.h"
#include "disk_use_info_monitor.h"
#include "impl/cpu_use_info_worker.h"
#include "impl/disk_use_info_worker.h"
#include "ram_info.h"
#include "test_timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using system_info_kit_impl::CpuUseInfoWorker;
using system_info_kit_impl::DiskUseInfoWorker;

namespace {

// A worker shows up here only while it is a direct child of the application and carries this
// object name, so a change to either in the worker's creation breaks the tests below.
QList<DiskUseInfoWorker *> diskWorkers(const QString &path)
{
    QList<DiskUseInfoWorker *> result;
    for (DiskUseInfoWorker *worker : QCoreApplication::instance()->findChildren<DiskUseInfoWorker *>(
             QStringLiteral("DiskUseInfoWorker"), Qt::FindDirectChildrenOnly)) {
        if (worker->path() == path)
            result.append(worker);
    }
    return result;
}

// Lets the zero-delay re-evaluation and the deferred deletion of a worker run.
void settle()
{
    // Several rounds, because handling one event may post the next: a pass that stops a worker can
    // also schedule its deletion. processEvents() called outside a running event loop leaves
    // deferred deletions waiting, so they are sent explicitly.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The sampling thread lowers its own priority to the highest nice value.
bool someThreadRunsAtTheLowestPriority()
{
    // On Linux this directory has one numeric entry for each thread of the process.
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile file(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        // A thread may end between the listing and the open; its entry is then skipped.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        // Field 19 (nice) counted from the state, which is field 3, after the parenthesised name.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // The state has index 0 here, so field 19 is at 19 - 3 = 16. The size check keeps a short
        // or empty read from indexing past the end.
        if (fields.size() > 16 && fields.at(16) == "19")
            return true;
    }
    return false;
}

void writeFile(const QString &path, qsizetype size)
{
    QFile file(path);
    // A fatal assertion needs a void function and leaves only this helper; the calling test
    // records the failure and goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(size, 'x')), size);
}

TEST(RamInfoTest, MeasuresMachineAndProcess)
{
    const RamInfo info = RamInfo::current();
    ASSERT_FALSE(info.isNull());
    EXPECT_GT(info.totalPhysicalMemoryInBytes(), 0u);
    EXPECT_LE(info.availablePhysicalMemoryInBytes(), info.totalPhysicalMemoryInBytes());
    EXPECT_GT(info.workingSetSizeInBytes(), 0u);
    EXPECT_LT(info.workingSetSizeInBytes(), info.totalPhysicalMemoryInBytes());
    // A default-constructed value must stay distinguishable from a measurement.
    EXPECT_TRUE(RamInfo().isNull());
}

TEST(CpuUseInfoMonitorTest, SamplesWhileObservedAndStopsAfterTheLastMonitor)
{
    std::unique_ptr<CpuUseInfoMonitor> first(CpuUseInfoMonitor::create(nullptr));
    // The event loop has not run since the monitor was created, so no sample has been delivered
    // yet.
    EXPECT_TRUE(first->cpuUseInfo().isNull());
    std::unique_ptr<CpuUseInfoMonitor> second(CpuUseInfoMonitor::create(nullptr));
    EXPECT_TRUE(CpuUseInfoWorker::instance()->isRunning());

    QSignalSpy spy(second.get(), &CpuUseInfoMonitor::changed);
    // wait() returns as soon as the signal arrives; the ceiling only limits how long a failing run
    // takes.
    ASSERT_TRUE(spy.wait(waitCeilingMs(30000)));
    // Only the second monitor was waited for, yet the first must hold a sample too: both are fed
    // by the one worker.
    for (const CpuUseInfoMonitor *monitor : {first.get(), second.get()}) {
        const CpuUseInfo &info = monitor->cpuUseInfo();
        ASSERT_FALSE(info.isNull());
        EXPECT_GE(info.totalCpuUsageInPercents(), 0);
        EXPECT_LE(info.totalCpuUsageInPercents(), 100);
        EXPECT_GE(info.cpuUsageByCurrentProcessInPercents(), 0);
        EXPECT_LE(info.cpuUsageByCurrentProcessInPercents(), 100);
        EXPECT_GE(info.cpuUsageByMainThreadInPercents(), 0);
        EXPECT_LE(info.cpuUsageByMainThreadInPercents(), 100);
    }

    // Checked while both monitors are alive, since the low-priority thread exists only as long as
    // the worker runs.
    EXPECT_TRUE(someThreadRunsAtTheLowestPriority());

    first.reset();
    settle();
    // One monitor is left, so dropping the other must not stop sampling.
    EXPECT_TRUE(CpuUseInfoWorker::instance()->isRunning());
    second.reset();
    settle();
    // The CPU worker is stopped but not destroyed, which is why instance() can still be asked,
    // unlike a disk worker, which is deleted.
    EXPECT_FALSE(CpuUseInfoWorker::instance()->isRunning());

    // A new monitor starts the same worker again.
    std::unique_ptr<CpuUseInfoMonitor> third(CpuUseInfoMonitor::create(nullptr));
    EXPECT_TRUE(CpuUseInfoWorker::instance()->isRunning());
    QSignalSpy thirdSpy(third.get(), &CpuUseInfoMonitor::changed);
    ASSERT_TRUE(thirdSpy.wait(waitCeilingMs(30000)));
    third.reset();
    settle();
    EXPECT_FALSE(CpuUseInfoWorker::instance()->isRunning());
}

TEST(DiskUseInfoMonitorTest, MeasuresFilesBelowADirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a/b")));
    writeFile(dir.filePath(QStringLiteral("one")), 1000);
    writeFile(dir.filePath(QStringLiteral("a/b/two")), 234);
    writeFile(dir.filePath(QStringLiteral(".hidden")), 50000);  // hidden files are not counted
    // On Unix this makes a symbolic link, so a scan that followed it would count the 1000 bytes
    // twice.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("one")), dir.filePath(QStringLiteral("link"))));

    std::unique_ptr<DiskUseInfoMonitor> monitor(DiskUseInfoMonitor::create(dir.path(), nullptr));
    EXPECT_EQ(monitor->path(), dir.path());
    EXPECT_TRUE(monitor->diskUseInfo().isNull());
    QSignalSpy spy(monitor.get(), &DiskUseInfoMonitor::changed);
    ASSERT_TRUE(spy.wait(waitCeilingMs(30000)));

    const DiskUseInfo &info = monitor->diskUseInfo();
    ASSERT_FALSE(info.isNull());
    EXPECT_EQ(info.path(), dir.path());
    // 1000 + 234 = 1234: files in subdirectories count, the hidden 50000 bytes and the link do
    // not. Following the link would give 2234.
    EXPECT_EQ(info.usedSpaceInBytes(), 1234);
    // Total and free space depend on the machine, so only their bounds can be tested.
    EXPECT_GT(info.totalSpaceInBytes(), 0);
    EXPECT_GE(info.freeSpaceInBytes(), 0);
    EXPECT_LE(info.freeSpaceInBytes(), info.totalSpaceInBytes());

    // A single file counts its own size.
    std::unique_ptr<DiskUseInfoMonitor> fileMonitor(DiskUseInfoMonitor::create(dir.filePath(QStringLiteral("a/b/two")), nullptr));
    QSignalSpy fileSpy(fileMonitor.get(), &DiskUseInfoMonitor::changed);
    ASSERT_TRUE(fileSpy.wait(waitCeilingMs(30000)));
    EXPECT_EQ(fileMonitor->diskUseInfo().usedSpaceInBytes(), 234);
}

TEST(DiskUseInfoMonitorTest, MissingPathGivesNullSamples)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    std::unique_ptr<DiskUseInfoMonitor> monitor(DiskUseInfoMonitor::create(missing, nullptr));
    QSignalSpy spy(monitor.get(), &DiskUseInfoMonitor::changed);
    ASSERT_TRUE(spy.wait(waitCeilingMs(30000)));
    // A failed measurement is still announced through changed; the null value tells it from a good
    // one.
    EXPECT_TRUE(monitor->diskUseInfo().isNull());
}

TEST(DiskUseInfoMonitorTest, MonitorsOfOnePathShareOneWorker)
{
    QTemporaryDir dir;
    const QString path = dir.path();
    std::unique_ptr<DiskUseInfoMonitor> first(DiskUseInfoMonitor::create(path, nullptr));
    std::unique_ptr<DiskUseInfoMonitor> second(DiskUseInfoMonitor::create(path, nullptr));
    ASSERT_EQ(diskWorkers(path).size(), 1);
    // QPointer becomes null when the worker is destroyed, so the deletion can be checked below
    // without touching freed memory.
    QPointer<DiskUseInfoWorker> worker = diskWorkers(path).first();
    EXPECT_TRUE(worker->isRunning());

    // Paths are told apart exactly, letter case included.
    const QString otherCase = path + QStringLiteral("/../") + QDir(path).dirName().toUpper();
    // For a directory /tmp/t-aB the text is /tmp/t-aB/../T-AB. It need not exist, as only the
    // choice of worker is tested.
    std::unique_ptr<DiskUseInfoMonitor> third(DiskUseInfoMonitor::create(otherCase, nullptr));
    EXPECT_EQ(diskWorkers(otherCase).size(), 1);
    EXPECT_NE(diskWorkers(otherCase).first(), worker.data());
    third.reset();

    first.reset();
    settle();
    // Fatal, because the next line dereferences the pointer.
    ASSERT_FALSE(worker.isNull());
    EXPECT_TRUE(worker->isRunning());
    // The spy is created after the first monitor has gone, so the signal it sees proves that
    // sampling continues for the remaining one.
    QSignalSpy spy(second.get(), &DiskUseInfoMonitor::changed);
    ASSERT_TRUE(spy.wait(waitCeilingMs(30000)));

    second.reset();
    settle();
    EXPECT_TRUE(worker.isNull());
    EXPECT_TRUE(diskWorkers(path).isEmpty());
    // The third monitor was the only one on this path, so its worker must have gone as well.
    EXPECT_TRUE(diskWorkers(otherCase).isEmpty());
}

TEST(DiskUseInfoMonitorTest, NewMonitorRightAfterTheLastOneGetsAWorkingWorker)
{
    QTemporaryDir dir;
    std::unique_ptr<DiskUseInfoMonitor> first(DiskUseInfoMonitor::create(dir.path(), nullptr));
    first.reset();
    // The old worker is stopped and awaits deletion when the next monitor of the path comes.
    QCoreApplication::processEvents();
    std::unique_ptr<DiskUseInfoMonitor> second(DiskUseInfoMonitor::create(dir.path(), nullptr));
    settle();
    // Exactly one worker is left: the stopped one was deleted, and its pending deletion did not
    // take the new one with it.
    ASSERT_EQ(diskWorkers(dir.path()).size(), 1);
    QSignalSpy spy(second.get(), &DiskUseInfoMonitor::changed);
    ASSERT_TRUE(spy.wait(waitCeilingMs(30000)));
    EXPECT_FALSE(second->diskUseInfo().isNull());
}

}  // namespace

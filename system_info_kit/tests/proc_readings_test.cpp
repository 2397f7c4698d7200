#include "impl/proc_readings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace system_info_kit_impl;

namespace {

TEST(ProcReadingsTest, SystemCpuTimesCountIdleAndIoWaitAsIdle)
{
    qint64 idle = -1;
    qint64 total = -1;
    // user nice system idle iowait irq softirq steal guest guest_nice: the guest times are in user already.
    ASSERT_TRUE(parseSystemCpuTimes("cpu  100 2 30 400 5 6 7 8 50 1\ncpu0 1 2 3 4 5 6 7 8 9 10\n", &idle, &total));
    EXPECT_EQ(idle, 405);
    EXPECT_EQ(total, 558);
    // Older kernels give fewer columns.
    ASSERT_TRUE(parseSystemCpuTimes("cpu 1 2 3 4", &idle, &total));
    EXPECT_EQ(idle, 4);
    EXPECT_EQ(total, 10);

    for (const char *bad : {"", "cpu0 1 2 3 4 5", "cpu 1 2 x 4 5", "cpu 1 2", "intr 1 2 3 4"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseSystemCpuTimes(bad, &idle, &total));
    }
}

TEST(ProcReadingsTest, TaskStatFieldsAreFoundAfterTheLastParenthesis)
{
    // A command name may hold blanks and parentheses.
    const QByteArray stat = "4242 (a) b (c)) S 1 4242 4242 0 -1 4194560 100 0 0 0 "
                            "250 75 0 0 20 0 3 0 12345 104857600 2560 18446744073709551615 1 1 0 0 0\n";
    qint64 ticks = -1;
    qint64 pages = -1;
    ASSERT_TRUE(parseTaskCpuTime(stat, &ticks));
    EXPECT_EQ(ticks, 325);
    ASSERT_TRUE(parseTaskResidentPages(stat, &pages));
    EXPECT_EQ(pages, 2560);

    for (const QByteArray &bad : {QByteArray(), QByteArray("4242 no parenthesis 1 2 3"), QByteArray("1 (x) S 1 2 3")}) {
        EXPECT_FALSE(parseTaskCpuTime(bad, &ticks));
        EXPECT_FALSE(parseTaskResidentPages(bad, &pages));
    }
}

TEST(ProcReadingsTest, MemInfoNeedsTotalAndAvailable)
{
    quint64 total = 0;
    quint64 available = 0;
    ASSERT_TRUE(parseMemInfo("MemTotal:       16314172 kB\nMemFree:          512000 kB\nMemAvailable:    8000000 kB\n",
                             &total, &available));
    EXPECT_EQ(total, Q_UINT64_C(16314172) * 1024);
    EXPECT_EQ(available, Q_UINT64_C(8000000) * 1024);
    EXPECT_FALSE(parseMemInfo("MemTotal: 100 kB\nMemFree: 50 kB\n", &total, &available));
    EXPECT_FALSE(parseMemInfo("MemTotal: 100 MB\nMemAvailable: 50 kB\n", &total, &available));
}

TEST(ProcReadingsTest, SharesBetweenTwoReadings)
{
    const struct {
        CpuTimes previous;
        CpuTimes current;
        double total;
        double byProcess;
        double byMainThread;
    } cases[] = {
        // 1000 ticks pass, 250 of them idle; the process used 300, its main thread 75 of those.
        {{100, 1000, 50, 10}, {350, 2000, 350, 85}, 75, 30, 25},
        // From zero readings: the shares since start.
        {{}, {500, 1000, 100, 100}, 50, 10, 100},
        // No time passed, or clocks that went backwards: zeros, never a division by zero.
        {{100, 1000, 50, 10}, {100, 1000, 50, 10}, 0, 0, 0},
        {{100, 1000, 50, 10}, {100, 900, 60, 20}, 0, 0, 100},
        // A part read a tick after its whole: the main thread gained 2 ticks, the process read before it 1;
        // the process gained more than the machine; more idle time than time. Shares stay within 0 and 100.
        {{100, 1000, 50, 10}, {100, 1010, 51, 12}, 100, 10, 100},
        {{100, 1000, 50, 10}, {100, 1010, 70, 10}, 100, 100, 0},
        {{100, 1000, 50, 10}, {120, 1010, 50, 10}, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const CpuUseInfo info = cpuUseInfoBetween(c.previous, c.current);
        EXPECT_FALSE(info.isNull());
        EXPECT_DOUBLE_EQ(info.totalCpuUsageInPercents(), c.total);
        EXPECT_DOUBLE_EQ(info.cpuUsageByCurrentProcessInPercents(), c.byProcess);
        EXPECT_DOUBLE_EQ(info.cpuUsageByMainThreadInPercents(), c.byMainThread);
    }
}

}  // namespace

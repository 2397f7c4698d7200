#include "svc_video_stream_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A record on a clock that stands still: it stays active, and only the samples matter.
SvcVideoStreamStatistics makeStatistics()
{
    return SvcVideoStreamStatistics(QByteArrayLiteral("sender"), [] { return qint64(0); });
}

SvcVideoFrameDelivery sample(qint64 id, qint64 server, qint64 client)
{
    return SvcVideoFrameDelivery(QByteArrayLiteral("sender"), id, server, client, 100);
}

// Books n samples spaced serverStep on the server's clock and clientStep on the client's.
void addSamples(SvcVideoStreamStatistics &statistics, int n, qint64 serverStep, qint64 clientStep)
{
    for (int i = 0; i < n; ++i) {
        const qsizetype booked = statistics.deliveries().size();
        statistics.addDelivery(sample(booked + 1, 1000 + booked * serverStep, 900000 + booked * clientStep));
    }
}

TEST(SvcVideoStreamStatisticsTest, QualityLevelIsClampedToOneToThree)
{
    const struct {
        int set;
        int expected;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {100, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        SvcVideoStreamStatistics statistics = makeStatistics();
        EXPECT_EQ(statistics.qualityLevel(), 3);
        statistics.setQualityLevel(c.set);
        EXPECT_EQ(statistics.qualityLevel(), c.expected);
    }
}

TEST(SvcVideoStreamStatisticsTest, TrendIsMeasuredOverTheFullWindowThenMovedByEachSample)
{
    SvcVideoStreamStatistics statistics = makeStatistics();
    // 31 samples with the client's spacing 20 % wider: the trend waits for a full window.
    addSamples(statistics, 31, 10, 12);
    EXPECT_EQ(statistics.deliveries().size(), 31);
    EXPECT_EQ(statistics.delayTrend(), 0);

    // The 32nd: (31 * 12 - 31 * 10) / (31 * 10) over the whole window.
    addSamples(statistics, 1, 10, 12);
    EXPECT_EQ(statistics.deliveries().size(), 32);
    EXPECT_DOUBLE_EQ(statistics.delayTrend(), 0.2);

    // The 33rd, spaced 10 by the server and 15 by the client: 0.95 * 0.2 + 0.05 * 0.5; the oldest leaves.
    const SvcVideoFrameDelivery newest = statistics.deliveries().last();
    statistics.addDelivery(
        sample(33, newest.serverUtcTimestampInMillis() + 10, newest.clientUtcTimestampInMillis() + 15));
    EXPECT_DOUBLE_EQ(statistics.delayTrend(), 0.95 * 0.2 + 0.05 * 0.5);
    ASSERT_EQ(statistics.deliveries().size(), 32);
    EXPECT_EQ(statistics.deliveries().first().svcVideoFrameEventId(), 2);
    EXPECT_EQ(statistics.deliveries().last().svcVideoFrameEventId(), 33);

    // Confirmations spaced like the sending times pull the trend back towards 0 by 5 % each.
    for (int i = 0; i < 20; ++i) {
        const SvcVideoFrameDelivery last = statistics.deliveries().last();
        statistics.addDelivery(
            sample(34 + i, last.serverUtcTimestampInMillis() + 10, last.clientUtcTimestampInMillis() + 10));
    }
    EXPECT_NEAR(statistics.delayTrend(), (0.95 * 0.2 + 0.05 * 0.5) * std::pow(0.95, 20), 1e-12);
    EXPECT_EQ(statistics.deliveries().size(), 32);
    EXPECT_EQ(statistics.deliveries().first().svcVideoFrameEventId(), 22);
}

// A sample whose server interval is not positive (the whole window for the 32nd, the last interval after it)
// is left out: neither the window nor the trend changes.
TEST(SvcVideoStreamStatisticsTest, SamplesWithoutAPositiveServerIntervalAreSkipped)
{
    {
        SCOPED_TRACE("a full window sent within one millisecond");
        SvcVideoStreamStatistics statistics = makeStatistics();
        for (int i = 0; i < 32; ++i)
            statistics.addDelivery(sample(i + 1, 1000, 900000 + i * 10));
        EXPECT_EQ(statistics.deliveries().size(), 31);
        EXPECT_EQ(statistics.delayTrend(), 0);
        // A later sample completes the window over a positive span.
        statistics.addDelivery(sample(33, 1310, 900000 + 31 * 10));
        EXPECT_EQ(statistics.deliveries().size(), 32);
        EXPECT_DOUBLE_EQ(statistics.delayTrend(), 0);
    }

    const struct {
        const char *name;
        qint64 serverStep;
    } cases[] = {{"same server time", 0}, {"server clock went back", -40}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SvcVideoStreamStatistics statistics = makeStatistics();
        addSamples(statistics, 32, 10, 12);
        const SvcVideoFrameDelivery last = statistics.deliveries().last();
        statistics.addDelivery(
            sample(99, last.serverUtcTimestampInMillis() + c.serverStep, last.clientUtcTimestampInMillis() + 500));
        EXPECT_DOUBLE_EQ(statistics.delayTrend(), 0.2);
        EXPECT_EQ(statistics.deliveries().size(), 32);
        EXPECT_EQ(statistics.deliveries().last().svcVideoFrameEventId(), 32);
    }
}

// The client's clock is the client's to set: time stamps at the ends of the range must not overflow.
TEST(SvcVideoStreamStatisticsTest, ExtremeClientTimesGiveAFiniteTrend)
{
    SvcVideoStreamStatistics statistics = makeStatistics();
    for (int i = 0; i < 33; ++i) {
        const qint64 client = i % 2 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        statistics.addDelivery(sample(i + 1, 1000 + i, client));
    }
    EXPECT_EQ(statistics.deliveries().size(), 32);
    EXPECT_TRUE(std::isfinite(statistics.delayTrend()));
}

} // namespace

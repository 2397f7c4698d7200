#include "call/camera_snapshot_ration.h"

#include "log_capture.h"

#include <gtest/gtest.h>

using network_message_processor_impl::CameraSnapshotRation;

namespace {

constexpr qint64 kAnn = 7;
constexpr qint64 kBob = 8;
constexpr qsizetype kSmall = 40000;

class CameraSnapshotRationTest : public ::testing::Test
{
protected:
    // The ration's clock starts well past 0, as a monotonic clock does.
    qint64 m_now = 1000000;
    CameraSnapshotRation m_ration{nullptr, [this] { return m_now; }};
};

} // namespace

TEST_F(CameraSnapshotRationTest, ACameraIsRelayedAndAFloodKeptToItsPace)
{
    struct Step {
        const char *what;
        qint64 afterMsec;
        qint64 userId;
        qsizetype bytes;
        bool admitted;
    };
    const Step steps[] = {
        {"the largest snapshot", 0, kAnn, CameraSnapshotRation::kMaxBytes, true},
        {"a byte more, which takes no place", 0, kAnn, CameraSnapshotRation::kMaxBytes + 1, false},
        {"second at once", 0, kAnn, kSmall, true},
        {"third at once", 0, kAnn, kSmall, true},
        {"fourth at once", 0, kAnn, kSmall, true},
        {"fifth at once", 0, kAnn, kSmall, false},
        {"another user's first", 0, kBob, kSmall, true},
        {"almost one interval later", CameraSnapshotRation::kIntervalMsec - 1, kAnn, kSmall, false},
        {"one interval later", 1, kAnn, kSmall, true},
        {"right behind it", 0, kAnn, kSmall, false},
        {"a second later", 1000, kAnn, kSmall, true},
        {"and another", 0, kAnn, kSmall, true},
        {"but not a third", 0, kAnn, kSmall, false},
        // Refused snapshots take no place: a sender that never stops still gets its two a second.
        {"half a second of refusals later", CameraSnapshotRation::kIntervalMsec, kAnn, kSmall, true},
        // A quiet spell fills the bucket again, and no more than it holds.
        {"after a quiet minute", 60000, kAnn, kSmall, true},
        {"2", 0, kAnn, kSmall, true},
        {"3", 0, kAnn, kSmall, true},
        {"4", 0, kAnn, kSmall, true},
        {"5", 0, kAnn, kSmall, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        m_now += step.afterMsec;
        EXPECT_EQ(m_ration.admit(step.userId, step.bytes), step.admitted);
    }
}

TEST_F(CameraSnapshotRationTest, AFloodLogsOneLineAndANewFloodAnother)
{
    LogCapture log(QtWarningMsg);
    // A sender that never stops, for two minutes: ten snapshots every 100 ms, a few of them too large.
    int admitted = 0;
    for (int i = 0; i < 12000; ++i) {
        if (i % 10 == 0)
            m_now += 100;
        admitted += m_ration.admit(kAnn, i % 7 == 0 ? 8 * 1024 * 1024 : kSmall) ? 1 : 0;
    }
    EXPECT_EQ(log.size(), 1) << log.messages().join('\n').toStdString();
    EXPECT_LE(admitted, CameraSnapshotRation::kBurst + 120 * 1000 / CameraSnapshotRation::kIntervalMsec);
    EXPECT_GE(admitted, 120 * 1000 / CameraSnapshotRation::kIntervalMsec);

    // Another user's drops are his own burst; the first user's next burst, after a quiet spell, is a new one.
    for (int i = 0; i < 10; ++i)
        m_ration.admit(kBob, kSmall);
    EXPECT_EQ(log.size(), 2);
    m_now += CameraSnapshotRation::kBurstGapMsec + 1;
    for (int i = 0; i < 10; ++i)
        m_ration.admit(kAnn, kSmall);
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log.messages().last().contains(QStringLiteral("userId=7"))) << log.messages().last().toStdString();
}

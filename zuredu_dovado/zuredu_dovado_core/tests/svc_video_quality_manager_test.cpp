#include "svc_video_quality_manager.h"

#include "svc_video_frame.h"
#include "svc_video_frame_event.h"
#include "svc_video_frame_event_confirmation_command.h"

#include <QHash>

#include <gtest/gtest.h>

#include <cmath>

using client_server_protocol::SvcVideoFrameEvent;
using client_server_protocol::SvcVideoFrameEventConfirmationCommand;

namespace {

const QByteArray kSenderA = QByteArrayLiteral("session-a");
const QByteArray kSenderB = QByteArrayLiteral("session-b");

// Frames with layers of 100, 200, 300, ... encoded bytes.
SvcVideoFrame makeFrame(int layerCount, int sequenceNumber = 7)
{
    QList<SvcVideoFrameLayer> layers;
    for (int i = 0; i < layerCount; ++i)
        layers.append(SvcVideoFrameLayer(QSize(160 << i, 90 << i), i, QByteArray(100 * (i + 1), char('a' + i))));
    return SvcVideoFrame(sequenceNumber, true, layers, QSize(1280, 720));
}

// A receiving session's manager on clocks that move only when the test says so.
class SvcVideoQualityManagerTest : public ::testing::Test
{
protected:
    SvcVideoClock clock()
    {
        SvcVideoClock result;
        result.monotonicMillis = [this] { return m_monotonic; };
        result.utcMillis = [this] { return m_utc; };
        return result;
    }

    void advance(qint64 millis)
    {
        m_monotonic += millis;
        m_utc += millis;
    }
    void advanceTo(qint64 monotonic) { advance(monotonic - m_monotonic); }

    SvcVideoFrameEvent send(const QByteArray &sender, int layerCount, SvcVideoQualityManager *manager = nullptr)
    {
        SvcVideoFrameEvent event;
        (manager ? manager : &m_manager)
            ->prepareSvcVideoFrameEvent(sender, sender == kSenderA ? 11 : 22, makeFrame(layerCount), &event);
        return event;
    }

    void confirm(qint64 eventId, qint64 clientUtc)
    {
        m_manager.onSvcVideoFrameEventConfirmation(SvcVideoFrameEventConfirmationCommand(eventId, clientUtc));
    }

    // Sends one frame and confirms it at once, with the client's clock spaced spacingFactor times the server's
    // sending times since the sender's previous frame.
    SvcVideoFrameEvent sendConfirmed(const QByteArray &sender, int layerCount, double spacingFactor = 1.0)
    {
        const SvcVideoFrameEvent event = send(sender, layerCount);
        EXPECT_FALSE(event.isNull());
        qint64 client = m_utc + 500000;
        if (m_lastServer.contains(sender))
            client = m_lastClient[sender] + std::llround(double(m_utc - m_lastServer[sender]) * spacingFactor);
        m_lastServer[sender] = m_utc;
        m_lastClient[sender] = client;
        confirm(event.svcVideoFrameEventId(), client);
        return event;
    }

    // The level of the sender's current (latest) record.
    int level(const QByteArray &sender) const { return record(sender).qualityLevel(); }
    const SvcVideoStreamStatistics &record(const QByteArray &sender) const
    {
        const QList<SvcVideoStreamStatistics> &all = m_manager.streamStatistics();
        for (qsizetype i = all.size() - 1; i >= 0; --i) {
            if (all[i].senderUserSessionId() == sender)
                return all[i];
        }
        ADD_FAILURE() << "no record for " << sender.constData();
        return all.first();
    }

    qint64 m_monotonic = 0;
    qint64 m_utc = 1760000000000;
    QHash<QByteArray, qint64> m_lastServer;
    QHash<QByteArray, qint64> m_lastClient;
    SvcVideoQualityManager m_manager{clock(), nullptr};
};

TEST_F(SvcVideoQualityManagerTest, EventCarriesTheKeptLayersAndCountsIdsPerReceiver)
{
    SvcVideoQualityManager otherReceiver(clock(), nullptr);

    const SvcVideoFrameEvent first = send(kSenderA, 3);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.svcVideoFrameEventId(), 1);
    EXPECT_EQ(first.senderUserId(), 11);
    const SvcVideoFrame original = makeFrame(3);
    EXPECT_EQ(first.svcVideoFrame().sequenceNumber(), original.sequenceNumber());
    EXPECT_TRUE(first.svcVideoFrame().isKeyFrame());
    EXPECT_EQ(first.svcVideoFrame().originalSize(), original.originalSize());
    EXPECT_EQ(first.svcVideoFrame().layers(), original.layers());

    EXPECT_EQ(send(kSenderB, 3).svcVideoFrameEventId(), 2);
    EXPECT_EQ(send(kSenderA, 3).svcVideoFrameEventId(), 3);
    EXPECT_EQ(send(kSenderA, 3, &otherReceiver).svcVideoFrameEventId(), 1);
    EXPECT_EQ(m_manager.pendingDeliveryCount(), 3);
    EXPECT_EQ(otherReceiver.pendingDeliveryCount(), 1);
    ASSERT_EQ(m_manager.streamStatistics().size(), 2);
    EXPECT_EQ(m_manager.streamStatistics()[0].senderUserSessionId(), kSenderA);
    EXPECT_EQ(m_manager.streamStatistics()[1].senderUserSessionId(), kSenderB);

    // The confirmed sample carries both clocks and the bytes forwarded (100 + 200 + 300).
    confirm(1, 42);
    ASSERT_EQ(record(kSenderA).deliveries().size(), 1);
    const SvcVideoFrameDelivery sample = record(kSenderA).deliveries().first();
    EXPECT_EQ(sample.svcVideoFrameEventId(), 1);
    EXPECT_EQ(sample.serverUtcTimestampInMillis(), m_utc);
    EXPECT_EQ(sample.clientUtcTimestampInMillis(), 42);
    EXPECT_EQ(sample.encodedDataSize(), 600);
}

// A frame with fewer layers than the level lowers the level to its layer count; more layers than the level are
// cut to the level.
TEST_F(SvcVideoQualityManagerTest, FramesWithFewerLayersLowerTheLevel)
{
    const struct {
        int layers;
        int levelAfter;
        int layersSent;
    } steps[] = {{5, 3, 3}, {3, 3, 3}, {2, 2, 2}, {3, 2, 2}, {0, 1, 0}, {3, 1, 1}, {1, 1, 1}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.layers);
        const SvcVideoFrameEvent event = sendConfirmed(kSenderA, step.layers);
        ASSERT_FALSE(event.isNull());
        EXPECT_EQ(level(kSenderA), step.levelAfter);
        const QList<SvcVideoFrameLayer> sent = event.svcVideoFrame().layers();
        EXPECT_EQ(sent, makeFrame(step.layers).layers().first(step.layersSent));
        EXPECT_EQ(record(kSenderA).deliveries().last().encodedDataSize(),
                  100 * step.layersSent * (step.layersSent + 1) / 2);
    }
}

// Congestion on the stream from B lowers whichever active stream takes the most layers, the earlier sender on
// equal levels, and at most once every 2500 ms.
TEST_F(SvcVideoQualityManagerTest, CongestionLowersTheHighestStreamAtMostEvery2500Ms)
{
    advanceTo(2500);
    sendConfirmed(kSenderA, 3);
    // 31 samples of B, its client spacing the frames 20 % wider: the trend waits for a full window.
    for (int i = 0; i < 31; ++i) {
        sendConfirmed(kSenderB, 3, 1.2);
        advance(10);
    }
    EXPECT_EQ(record(kSenderB).delayTrend(), 0);
    EXPECT_EQ(level(kSenderA), 3);
    EXPECT_EQ(level(kSenderB), 3);

    const struct {
        qint64 at; // since the 32nd sample of B
        int levelA;
        int levelB;
    } steps[] = {
        {0, 2, 3},    // the full window: trend 0.2, the first stream at level 3 goes down
        {10, 2, 3},   // within 2500 ms of the lowering
        {2499, 2, 3}, // still held back
        {2500, 2, 2}, // B is the highest now
        {4999, 2, 2}, // held back
        {5000, 1, 2}, // equal levels: the earlier sender
        {7500, 1, 1}, // then B
        {9000, 1, 1}, // everything at 1
    };
    const qint64 start = m_monotonic;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.at);
        advanceTo(start + step.at);
        sendConfirmed(kSenderA, 3);
        sendConfirmed(kSenderB, 3, 1.2);
        EXPECT_GT(record(kSenderB).delayTrend(), SvcVideoQualityManager::kCongestionDelayTrend);
        EXPECT_EQ(level(kSenderA), step.levelA);
        EXPECT_EQ(level(kSenderB), step.levelB);
    }
    EXPECT_EQ(sendConfirmed(kSenderA, 3).svcVideoFrame().layers().size(), 1);
}

// After a quiet period of 20000 ms the stream with the fewest layers gets one more, the earlier sender on
// equal levels; one raise per quiet period.
TEST_F(SvcVideoQualityManagerTest, QuietPeriodsRaiseTheLowestStreamOneStepAtATime)
{
    sendConfirmed(kSenderA, 1);
    sendConfirmed(kSenderB, 2);

    const struct {
        qint64 at;
        int levelA;
        int levelB;
    } steps[] = {
        // within 20000 ms of the manager's creation
        {5000, 1, 2},  {10000, 1, 2}, {15000, 1, 2}, {19999, 1, 2}, {20000, 2, 2},
        {25000, 2, 2}, {30000, 2, 2}, {35000, 2, 2}, {39999, 2, 2}, {40000, 3, 2}, // equal levels: the earlier sender
        {45000, 3, 2}, {50000, 3, 2}, {55000, 3, 2}, {59999, 3, 2}, {60000, 3, 3},
        {65000, 3, 3}, {70000, 3, 3}, {80000, 3, 3}, // all at 3
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.at);
        advanceTo(step.at);
        sendConfirmed(kSenderA, 3);
        sendConfirmed(kSenderB, 3);
        EXPECT_EQ(level(kSenderA), step.levelA);
        EXPECT_EQ(level(kSenderB), step.levelB);
    }
}

TEST_F(SvcVideoQualityManagerTest, FortyPendingEventsWithholdFramesAsOverload)
{
    advanceTo(2500);
    QList<qint64> ids;
    for (int i = 0; i < 39; ++i)
        ids.append(send(kSenderA, 3).svcVideoFrameEventId());
    // 39 pending: the frame goes out.
    const SvcVideoFrameEvent fortieth = send(kSenderA, 3);
    ASSERT_FALSE(fortieth.isNull());
    ids.append(fortieth.svcVideoFrameEventId());
    EXPECT_EQ(m_manager.pendingDeliveryCount(), 40);
    EXPECT_EQ(level(kSenderA), 3);

    // 40 pending: nothing for any sender, and each withheld frame is an overload signal.
    EXPECT_TRUE(send(kSenderA, 3).isNull());
    EXPECT_EQ(level(kSenderA), 2);
    EXPECT_TRUE(send(kSenderB, 3).isNull());
    EXPECT_EQ(level(kSenderB), 3); // within 2500 ms of the last lowering
    EXPECT_EQ(m_manager.pendingDeliveryCount(), 40);

    // A confirmation frees a place; the ids go on where they stopped.
    confirm(ids.first(), 1);
    const SvcVideoFrameEvent next = send(kSenderB, 3);
    ASSERT_FALSE(next.isNull());
    EXPECT_EQ(next.svcVideoFrameEventId(), 41);
    EXPECT_EQ(m_manager.pendingDeliveryCount(), 40);
}

// The overload signal that finds a lowering too recent still holds off every raise for 20000 ms.
TEST_F(SvcVideoQualityManagerTest, SuppressedOverloadStillDelaysTheRaise)
{
    sendConfirmed(kSenderA, 2);
    advanceTo(1000);
    QList<SvcVideoFrameEvent> events;
    for (int i = 0; i < 40; ++i) {
        events.append(send(kSenderA, 3));
        advance(10);
    }
    EXPECT_TRUE(send(kSenderA, 3).isNull()); // at 1400: overload, but within 2500 ms of the creation
    EXPECT_EQ(level(kSenderA), 2);
    for (const SvcVideoFrameEvent &event : events)
        confirm(event.svcVideoFrameEventId(), m_utc + event.svcVideoFrameEventId() * 10);
    EXPECT_EQ(m_manager.pendingDeliveryCount(), 0);

    const struct {
        qint64 at;
        int level;
    } steps[] = {{10000, 2}, {20000, 2}, {21399, 2}, {21400, 3}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.at);
        advanceTo(step.at);
        sendConfirmed(kSenderA, 3);
        EXPECT_EQ(level(kSenderA), step.level);
    }
}

TEST_F(SvcVideoQualityManagerTest, UnknownAndRepeatedConfirmationsAreIgnored)
{
    const SvcVideoFrameEvent event = send(kSenderA, 3);
    send(kSenderA, 3);

    confirm(99, 1000);
    confirm(0, 1000);
    EXPECT_EQ(m_manager.pendingDeliveryCount(), 2);
    EXPECT_TRUE(record(kSenderA).deliveries().isEmpty());

    confirm(event.svcVideoFrameEventId(), 1000);
    confirm(event.svcVideoFrameEventId(), 2000);
    EXPECT_EQ(m_manager.pendingDeliveryCount(), 1);
    ASSERT_EQ(record(kSenderA).deliveries().size(), 1);
    EXPECT_EQ(record(kSenderA).deliveries().first().clientUtcTimestampInMillis(), 1000);
}

// An event unconfirmed for more than 5000 ms is taken as lost: it no longer counts against the 40, and its late
// confirmation is ignored.
TEST_F(SvcVideoQualityManagerTest, PendingEventsOlderThanFiveSecondsAreDropped)
{
    advanceTo(2500);
    const qint64 firstId = send(kSenderA, 3).svcVideoFrameEventId();
    for (int i = 1; i < 40; ++i)
        send(kSenderA, 3);
    advance(1);
    send(kSenderB, 3); // withheld: 40 pending

    advance(4999); // the oldest is 5000 ms old: still pending
    EXPECT_TRUE(send(kSenderA, 3).isNull());
    EXPECT_EQ(m_manager.pendingDeliveryCount(), 40);

    advance(1);
    const SvcVideoFrameEvent event = send(kSenderA, 3);
    EXPECT_FALSE(event.isNull());
    EXPECT_EQ(m_manager.pendingDeliveryCount(), 1);

    confirm(firstId, 1000);
    EXPECT_TRUE(record(kSenderA).deliveries().isEmpty());
    confirm(event.svcVideoFrameEventId(), 1000);
    EXPECT_EQ(record(kSenderA).deliveries().size(), 1);
}

// A sender silent for more than 10000 ms starts over with a fresh record; the old one goes at the next prune, and
// the prune timer stops once no record is left.
TEST_F(SvcVideoQualityManagerTest, SilentSenderStartsOverAndIsPruned)
{
    EXPECT_FALSE(m_manager.isPruneTimerActive());
    sendConfirmed(kSenderA, 1);
    EXPECT_TRUE(m_manager.isPruneTimerActive());
    EXPECT_EQ(level(kSenderA), 1);

    advance(SvcVideoStreamStatistics::kActiveInterval); // 10000 ms: still active
    EXPECT_EQ(send(kSenderA, 3).svcVideoFrame().layers().size(), 1);
    EXPECT_EQ(m_manager.streamStatistics().size(), 1);

    // Silent for 10001 ms: the next frame starts a fresh record beside the old one, which the prune removes.
    advance(SvcVideoStreamStatistics::kActiveInterval + 1);
    const SvcVideoFrameEvent fresh = send(kSenderA, 3);
    EXPECT_EQ(fresh.svcVideoFrame().layers().size(), 3);
    ASSERT_EQ(m_manager.streamStatistics().size(), 2);
    EXPECT_EQ(level(kSenderA), 3);
    EXPECT_TRUE(record(kSenderA).deliveries().isEmpty());
    m_manager.onPruneTimeout();
    ASSERT_EQ(m_manager.streamStatistics().size(), 1);
    EXPECT_EQ(m_manager.streamStatistics().first().qualityLevel(), 3);
    EXPECT_TRUE(m_manager.isPruneTimerActive());

    advance(SvcVideoStreamStatistics::kActiveInterval + 1);
    m_manager.onPruneTimeout();
    EXPECT_TRUE(m_manager.streamStatistics().isEmpty());
    EXPECT_FALSE(m_manager.isPruneTimerActive());

    send(kSenderB, 3);
    EXPECT_TRUE(m_manager.isPruneTimerActive());
}

} // namespace

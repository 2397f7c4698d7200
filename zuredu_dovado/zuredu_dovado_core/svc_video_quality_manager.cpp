/*
 * Decides how many layers of each sender's video are passed on, judging by how the receiver
 * confirms them. prepareSvcVideoFrameEvent() cuts a frame to its stream's quality level and
 * records a pending delivery; onSvcVideoFrameEventConfirmation() moves that delivery into the
 * stream's statistics and then lowers a level or tries to raise one. A full pending list lowers a
 * level too. The streams share the pending list and the times of the last changes, so a step on
 * one stream delays the next step on the others.
 */
#include "svc_video_quality_manager.h"

#include "green_timer.h"
#include "svc_video_frame.h"
#include "svc_video_frame_event.h"
#include "svc_video_frame_event_confirmation_command.h"

#include <algorithm>
#include <limits>

using client_server_protocol::SvcVideoFrameEvent;
using client_server_protocol::SvcVideoFrameEventConfirmationCommand;

SvcVideoQualityManager::SvcVideoQualityManager(QObject *parent)
    : SvcVideoQualityManager(SvcVideoClock::system(), parent)
{
}

SvcVideoQualityManager::SvcVideoQualityManager(const SvcVideoClock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_pruneTimer(new GreenTimer(this))
{
    // The three clocks start with the manager: no level moves right after the session is created.
    const qint64 now = m_clock.monotonicMillis();
    m_lastDecreaseMillis = now;
    m_lastIncreaseMillis = now;
    m_lastOverloadMillis = now;

    m_pruneTimer->setInterval(kPruneInterval);
    connect(m_pruneTimer, &GreenTimer::timeout, this, &SvcVideoQualityManager::onPruneTimeout);
}

SvcVideoQualityManager::~SvcVideoQualityManager() = default;

bool SvcVideoQualityManager::isPruneTimerActive() const
{
    return m_pruneTimer->isActive();
}

// Skips an inactive record of the same sender. The pointer leads into m_streamStatistics and holds
// only until an entry is added or removed.
SvcVideoStreamStatistics *SvcVideoQualityManager::findActiveStreamStatistics(const QByteArray &senderUserSessionId)
{
    for (SvcVideoStreamStatistics &statistics : m_streamStatistics) {
        if (statistics.senderUserSessionId() == senderUserSessionId && statistics.isActive())
            return &statistics;
    }
    return nullptr;
}

void SvcVideoQualityManager::dropExpiredPendingDeliveries()
{
    const qint64 now = m_clock.monotonicMillis();
    m_pendingDeliveries.removeIf(
        [now](const PendingDelivery &pending) { return now - pending.sentMonotonicMillis > kPendingDeliveryLifetime; });
}

void SvcVideoQualityManager::prepareSvcVideoFrameEvent(const QByteArray &senderUserSessionId, qint64 senderUserId,
                                                       const SvcVideoFrame &frame, SvcVideoFrameEvent *event)
{
    SvcVideoStreamStatistics *statistics = findActiveStreamStatistics(senderUserSessionId);
    if (!statistics) {
        // A sender back after a silence starts over, even while its old record waits for the prune.
        m_streamStatistics.append(SvcVideoStreamStatistics(senderUserSessionId, m_clock.monotonicMillis));
        statistics = &m_streamStatistics.last();
    }
    // Done before the early return below, so a frame that is held back still counts as received.
    statistics->restartLastFrameTimer();
    if (!m_pruneTimer->isActive())
        m_pruneTimer->start();

    // Expired entries go first so that they do not count towards the limit. If the list is still
    // full, the frame is skipped: *event stays untouched and no event id is used.
    dropExpiredPendingDeliveries();
    if (m_pendingDeliveries.size() >= kMaxPendingDeliveries) {
        lowerHighestQualityLevel();
        return;
    }

    // A frame with fewer layers pulls the level down at once: at level 3, a frame of 2 layers asks
    // for level 2. The way back up leads only through raiseLowestQualityLevel().
    const QList<SvcVideoFrameLayer> &layers = frame.layers();
    if (layers.size() < statistics->qualityLevel())
        statistics->setQualityLevel(int(layers.size()));

    // The layers' encoded bytes are shared with the sender's frame, not copied.
    const QList<SvcVideoFrameLayer> keptLayers =
        layers.first(qMin(layers.size(), qsizetype(statistics->qualityLevel())));
    // Summed in 64 bits and capped at the largest int below, because the delivery stores an int.
    qint64 encodedDataSize = 0;
    for (const SvcVideoFrameLayer &layer : keptLayers)
        encodedDataSize += layer.encodedData().size();

    const qint64 eventId = m_nextSvcVideoFrameEventId++;
    PendingDelivery pending;
    pending.delivery = SvcVideoFrameDelivery(senderUserSessionId, eventId, m_clock.utcMillis(), 0,
                                             int(qMin(encodedDataSize, qint64(std::numeric_limits<int>::max()))));
    // Expiry goes by this monotonic reading, so setting the wall clock neither expires a delivery
    // nor prolongs it.
    pending.sentMonotonicMillis = m_clock.monotonicMillis();
    m_pendingDeliveries.append(pending);

    *event =
        SvcVideoFrameEvent(eventId, senderUserId,
                           SvcVideoFrame(frame.sequenceNumber(), frame.isKeyFrame(), keptLayers, frame.originalSize()));
}

void SvcVideoQualityManager::onSvcVideoFrameEventConfirmation(const SvcVideoFrameEventConfirmationCommand &command)
{
    dropExpiredPendingDeliveries();
    const auto pending = std::find_if(
        m_pendingDeliveries.cbegin(), m_pendingDeliveries.cend(), [&command](const PendingDelivery &candidate) {
            return candidate.delivery.svcVideoFrameEventId() == command.svcVideoFrameEventId();
        });
    // An id that has expired, was confirmed before or was never sent is ignored.
    if (pending == m_pendingDeliveries.cend())
        return;
    // Copied first, because erase() invalidates the iterator.
    SvcVideoFrameDelivery delivery = pending->delivery;
    m_pendingDeliveries.erase(pending);
    delivery.setClientUtcTimestampInMillis(command.clientUtcTimestampInMillis());

    SvcVideoStreamStatistics *statistics = findActiveStreamStatistics(delivery.senderUserSessionId());
    if (!statistics)
        return;
    statistics->addDelivery(delivery);

    // One congested stream is enough, and the stream lowered is the one with the highest level,
    // not necessarily the congested one.
    for (const SvcVideoStreamStatistics &candidate : std::as_const(m_streamStatistics)) {
        if (candidate.isActive() && candidate.delayTrend() > kCongestionDelayTrend) {
            lowerHighestQualityLevel();
            return;
        }
    }
    raiseLowestQualityLevel();
}

void SvcVideoQualityManager::lowerHighestQualityLevel()
{
    const qint64 now = m_clock.monotonicMillis();
    // Noted even when no level drops, so a lasting overload keeps putting off the next raise.
    m_lastOverloadMillis = now;
    if (now - m_lastDecreaseMillis < kMinDecreaseInterval)
        return;

    SvcVideoStreamStatistics *highest = nullptr;
    for (SvcVideoStreamStatistics &statistics : m_streamStatistics) {
        // The strict comparison lets the first of equals win: with levels 2, 3 and 3, all above
        // the minimum, the second stream drops to 2.
        if (statistics.isActive() && statistics.qualityLevel() > SvcVideoStreamStatistics::kMinQualityLevel
            && (!highest || statistics.qualityLevel() > highest->qualityLevel()))
            highest = &statistics;
    }
    if (!highest)
        return;
    highest->setQualityLevel(highest->qualityLevel() - 1);
    m_lastDecreaseMillis = now;
}

void SvcVideoQualityManager::raiseLowestQualityLevel()
{
    const qint64 now = m_clock.monotonicMillis();
    // A raise needs the full interval both since the last raise and since the last overload.
    if (now - m_lastIncreaseMillis < kMinIncreaseInterval || now - m_lastOverloadMillis < kMinIncreaseInterval)
        return;

    SvcVideoStreamStatistics *lowest = nullptr;
    for (SvcVideoStreamStatistics &statistics : m_streamStatistics) {
        if (statistics.isActive() && statistics.qualityLevel() < SvcVideoStreamStatistics::kMaxQualityLevel
            && (!lowest || statistics.qualityLevel() < lowest->qualityLevel()))
            lowest = &statistics;
    }
    if (!lowest)
        return;
    lowest->setQualityLevel(lowest->qualityLevel() + 1);
    // Set only after an actual raise, so a call that finds every active stream at the maximum does
    // not delay a later one.
    m_lastIncreaseMillis = now;
}

void SvcVideoQualityManager::onPruneTimeout()
{
    m_streamStatistics.removeIf([](const SvcVideoStreamStatistics &statistics) { return !statistics.isActive(); });
    // With no records left the timer rests; the next prepared frame starts it again.
    if (m_streamStatistics.isEmpty())
        m_pruneTimer->stop();
}

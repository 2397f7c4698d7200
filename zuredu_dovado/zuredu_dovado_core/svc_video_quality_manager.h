#pragma once

#include "svc_video_clock.h"
#include "svc_video_frame_delivery.h"
#include "svc_video_stream_statistics.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class GreenTimer;
class SvcVideoFrame;

namespace client_server_protocol {
class SvcVideoFrameEvent;
class SvcVideoFrameEventConfirmationCommand;
} // namespace client_server_protocol

// The camera video bookkeeping of one receiving session: for every sender whose frames reach this session it
// decides how many of a frame's layers (1 to 3) are forwarded, from the confirmations that the receiving client
// sends for each event. Congestion seen on any stream lowers the stream that takes the most layers, at most once
// every 2500 ms; after 20000 ms without congestion and without a raise, the stream that takes the fewest gets one
// layer more. A client that confirms nothing gets no events once 40 of them are pending.
//
// Owned by its user session. Main thread only.
class SvcVideoQualityManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxPendingDeliveries = 40;
    // A pending event that stays unconfirmed this long is taken as lost, so that confirmations lost on the way
    // cannot block the receiver for good.
    static constexpr qint64 kPendingDeliveryLifetime = 5000;
    static constexpr qint64 kMinDecreaseInterval = 2500;
    static constexpr qint64 kMinIncreaseInterval = 20000;
    static constexpr double kCongestionDelayTrend = 0.08;
    static constexpr int kPruneInterval = 30000;

    explicit SvcVideoQualityManager(QObject *parent);
    // The same with other clocks, for tests that step through time.
    SvcVideoQualityManager(const SvcVideoClock &clock, QObject *parent);
    ~SvcVideoQualityManager() override;

    // Fills event with the frame from the given sender as this receiver is to get it, or leaves it as it is
    // (the null event) when the receiver is to get nothing of this frame.
    void prepareSvcVideoFrameEvent(const QByteArray &senderUserSessionId, qint64 senderUserId,
                                   const SvcVideoFrame &frame, client_server_protocol::SvcVideoFrameEvent *event);
    void onSvcVideoFrameEventConfirmation(const client_server_protocol::SvcVideoFrameEventConfirmationCommand &command);

    // The overload reaction: lowers the active stream with the most layers by one, at most every 2500 ms.
    void lowerHighestQualityLevel();
    // Drops the records of senders silent for more than 10000 ms; stops the prune timer when none is left.
    void onPruneTimeout();

    // For tests and diagnostics.
    const QList<SvcVideoStreamStatistics> &streamStatistics() const { return m_streamStatistics; }
    qsizetype pendingDeliveryCount() const { return m_pendingDeliveries.size(); }
    bool isPruneTimerActive() const;

private:
    struct PendingDelivery {
        SvcVideoFrameDelivery delivery;
        qint64 sentMonotonicMillis = 0;
    };

    SvcVideoStreamStatistics *findActiveStreamStatistics(const QByteArray &senderUserSessionId);
    void dropExpiredPendingDeliveries();
    void raiseLowestQualityLevel();

    SvcVideoClock m_clock;
    qint64 m_nextSvcVideoFrameEventId = 1;
    QList<PendingDelivery> m_pendingDeliveries;
    QList<SvcVideoStreamStatistics> m_streamStatistics;
    qint64 m_lastDecreaseMillis = 0;
    qint64 m_lastIncreaseMillis = 0;
    qint64 m_lastOverloadMillis = 0;
    GreenTimer *m_pruneTimer = nullptr;
};

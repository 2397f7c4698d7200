#pragma once

#include "svc_video_frame_delivery.h"

#include <QByteArray>
#include <QList>

#include <functional>

// The camera stream from one sending session to one receiving session: how many layers the receiver gets of
// it, and how the spacing of the receiver's confirmation times grows against the spacing of the server's
// sending times over the latest confirmed samples.
class SvcVideoStreamStatistics
{
public:
    static constexpr int kMaxDeliveries = 32;
    static constexpr qint64 kActiveInterval = 10000;
    static constexpr int kMinQualityLevel = 1;
    static constexpr int kMaxQualityLevel = 3;

    // monotonicMillis is the clock of the last-frame time; the record counts as having just had a frame.
    SvcVideoStreamStatistics(const QByteArray &senderUserSessionId, std::function<qint64()> monotonicMillis);

    const QByteArray &senderUserSessionId() const { return m_senderUserSessionId; }

    // Whether the sender sent a frame within the last 10000 ms.
    bool isActive() const;
    void restartLastFrameTimer();

    int qualityLevel() const { return m_qualityLevel; }
    // Clamped to 1..3.
    void setQualityLevel(int qualityLevel);

    double delayTrend() const { return m_delayTrend; }
    // Books one confirmed delivery into the window. A delivery whose interval to the samples before it is not
    // positive (the server's clock stood still or went back), or that would make the trend other than a finite
    // number, tells nothing about the spacing: it is left out and changes nothing.
    void addDelivery(const SvcVideoFrameDelivery &delivery);

    // The window, oldest first.
    const QList<SvcVideoFrameDelivery> &deliveries() const { return m_deliveries; }

private:
    QByteArray m_senderUserSessionId;
    std::function<qint64()> m_monotonicMillis;
    qint64 m_lastFrameMillis = 0;
    QList<SvcVideoFrameDelivery> m_deliveries;
    double m_delayTrend = 0;
    int m_qualityLevel = kMaxQualityLevel;
};

#include "svc_video_stream_statistics.h"

#include <cmath>
#include <utility>

namespace {

// The trend's weights: the old value keeps 95 %, each new interval ratio adds 5 %.
constexpr double kOldTrendWeight = 0.95;
constexpr double kNewSampleWeight = 0.05;

// The spacing of two samples on the server's clock and on the client's. The times come from two clocks, one of
// them the client's, so the differences are taken in double: they cannot overflow there.
double serverInterval(const SvcVideoFrameDelivery &earlier, const SvcVideoFrameDelivery &later)
{
    return double(later.serverUtcTimestampInMillis()) - double(earlier.serverUtcTimestampInMillis());
}

double clientInterval(const SvcVideoFrameDelivery &earlier, const SvcVideoFrameDelivery &later)
{
    return double(later.clientUtcTimestampInMillis()) - double(earlier.clientUtcTimestampInMillis());
}

} // namespace

SvcVideoStreamStatistics::SvcVideoStreamStatistics(const QByteArray &senderUserSessionId,
                                                   std::function<qint64()> monotonicMillis)
    : m_senderUserSessionId(senderUserSessionId)
    , m_monotonicMillis(std::move(monotonicMillis))
    , m_lastFrameMillis(m_monotonicMillis())
{
}

bool SvcVideoStreamStatistics::isActive() const
{
    return m_monotonicMillis() - m_lastFrameMillis <= kActiveInterval;
}

void SvcVideoStreamStatistics::restartLastFrameTimer()
{
    m_lastFrameMillis = m_monotonicMillis();
}

void SvcVideoStreamStatistics::setQualityLevel(int qualityLevel)
{
    m_qualityLevel = qBound(kMinQualityLevel, qualityLevel, kMaxQualityLevel);
}

void SvcVideoStreamStatistics::addDelivery(const SvcVideoFrameDelivery &delivery)
{
    const qsizetype count = m_deliveries.size() + 1;
    if (count < kMaxDeliveries) {
        m_deliveries.append(delivery);
        return;
    }

    // The first full window is measured over its whole span, every later sample over its own interval.
    const SvcVideoFrameDelivery &earlier = count == kMaxDeliveries ? m_deliveries.first() : m_deliveries.last();
    const double serverSpan = serverInterval(earlier, delivery);
    if (serverSpan <= 0)
        return;
    const double ratio = (clientInterval(earlier, delivery) - serverSpan) / serverSpan;
    const double trend = count == kMaxDeliveries ? ratio : kOldTrendWeight * m_delayTrend + kNewSampleWeight * ratio;
    if (!std::isfinite(trend))
        return;

    m_delayTrend = trend;
    m_deliveries.append(delivery);
    if (m_deliveries.size() > kMaxDeliveries)
        m_deliveries.removeFirst();
}

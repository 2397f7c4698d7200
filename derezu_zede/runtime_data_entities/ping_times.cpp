/*
 * Keeps a sliding window of the newest ping times and reduces it to a latency and jitter pair on
 * request. addPingTime clamps and trims on the way in, so the readers can rely on non-negative
 * times and a bounded length without checking again. The score is computed afresh from the window
 * at each call. The static toString prints lists handed in by its caller and does not touch an
 * object's window.
 */
#include "ping_times.h"

#include "to_string_builder.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

PingScore::PingScore(qint16 latencyInMillis, qint16 jitterInMillis)
    : m_latencyInMillis(latencyInMillis)
    , m_jitterInMillis(jitterInMillis)
{
}

QString PingScore::toString() const
{
    static const QString className = QStringLiteral("PingScore");
    ToStringBuilder builder(className);
    builder.add(QStringLiteral("m_latencyInMillis"), QString::number(m_latencyInMillis));
    builder.add(QStringLiteral("m_jitterInMillis"), QString::number(m_jitterInMillis));
    return builder.toString();
}

void PingTimes::addPingTime(qint16 milliseconds)
{
    m_pingTimes.append(std::max<qint16>(milliseconds, 0));
    if (m_pingTimes.size() > MaxCount)
        m_pingTimes.remove(0, m_pingTimes.size() - MaxCount);
}

QList<qint16> PingTimes::lastPingTimes(qsizetype count) const
{
    if (count <= 0)
        return {};
    const qsizetype taken = std::min(count, m_pingTimes.size());
    // With 64 times held and a count of 10 the copy starts at index 54; a count above the size was
    // cut to the size, so it starts at 0.
    return m_pingTimes.mid(m_pingTimes.size() - taken);
}

PingScore PingTimes::pingScore() const
{
    const qint32 n = static_cast<qint32>(m_pingTimes.size());
    if (n == 0)
        return PingScore(0, 0);
    // Every time lies in 0..32767 and at most 64 are held, so the sums fit in 32 bits and both means in qint16.
    qint32 sum = 0;
    for (const qint16 time : m_pingTimes)
        sum += time;
    const qint32 latency = sum / n;
    qint32 jitter = 0;
    if (n > 1) {
        qint32 differences = 0;
        for (qint32 i = 1; i < n; ++i)
            differences += std::abs(qint32(m_pingTimes.at(i)) - qint32(m_pingTimes.at(i - 1)));
        // n times have n - 1 neighbouring pairs, hence the n > 1 guard against dividing by 0: 10,
        // 20, 15 gives (10 + 5) / 2 = 7.
        jitter = differences / (n - 1);
    }
    return PingScore(static_cast<qint16>(latency), static_cast<qint16>(jitter));
}

QString PingTimes::toString(const QMultiMap<qint64, QList<qint16>> &pingTimesByKey)
{
    static const QString className = QStringLiteral("PingTimes");
    ToStringBuilder builder(className);
    for (auto it = pingTimesByKey.cbegin(); it != pingTimesByKey.cend(); ++it) {
        QStringList times;
        times.reserve(it.value().size());
        for (const qint16 time : it.value())
            times.append(QString::number(time));
        builder.add(QString::number(it.key()), QLatin1Char('{') + times.join(QLatin1Char(',')) + QLatin1Char('}'));
    }
    return builder.toString();
}

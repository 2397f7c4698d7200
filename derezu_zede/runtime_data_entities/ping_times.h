#pragma once

// The recent round-trip times of one user session, newest last, and the score derived from them.

#include <QList>
#include <QMultiMap>
#include <QString>

class PingScore
{
public:
    PingScore(qint16 latencyInMillis, qint16 jitterInMillis);

    qint16 latencyInMillis() const { return m_latencyInMillis; }
    qint16 jitterInMillis() const { return m_jitterInMillis; }

    friend bool operator==(const PingScore &, const PingScore &) = default;

    QString toString() const;

private:
    qint16 m_latencyInMillis = 0;
    qint16 m_jitterInMillis = 0;
};

class PingTimes
{
public:
    // At most this many times are kept; older ones are dropped.
    static constexpr qsizetype MaxCount = 64;

    // Clients report the times, so a negative time counts as 0; the qint16 range bounds the other end, which
    // keeps the averages and differences of the score inside qint16.
    void addPingTime(qint16 milliseconds);
    // Forgets every time held.
    void clear() { m_pingTimes.clear(); }

    // The newest min(count, size) times in their order; none for a count of 0 or less.
    QList<qint16> lastPingTimes(qsizetype count) const;

    // Latency: the mean of the times; jitter: the mean difference between neighbours; both truncated.
    PingScore pingScore() const;

    // "PingTimes[5={12,15}, 9={}]": the times of every session key in ascending key order.
    static QString toString(const QMultiMap<qint64, QList<qint16>> &pingTimesByKey);

private:
    QList<qint16> m_pingTimes;
};

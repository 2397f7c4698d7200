#pragma once

// The start and length of a meeting.

#include <QByteArray>
#include <QString>

class DateTimeDuration
{
public:
    // The null value.
    DateTimeDuration() = default;
    DateTimeDuration(qint64 dateTimeUtcMillis, qint64 durationMillis);

    bool isNull() const { return m_isNull; }
    qint64 dateTimeUtcMillis() const { return m_dateTimeUtcMillis; }
    qint64 durationMillis() const { return m_durationMillis; }

    // Empty when null, else the start and the length, 8 bytes little-endian each.
    QByteArray toByteArray() const;
    // Empty bytes give the null value; any length but 16 gives it with one critical line.
    static DateTimeDuration fromByteArray(const QByteArray &bytes);

    QString toDebugString() const;

    friend bool operator==(const DateTimeDuration &, const DateTimeDuration &) = default;

private:
    bool m_isNull = true;
    qint64 m_dateTimeUtcMillis = 0;
    qint64 m_durationMillis = 0;
};

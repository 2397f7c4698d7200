#pragma once

#include <QString>
#include <QtGlobal>

// A span between two UTC times in milliseconds since the epoch.
class TimeRange
{
public:
    TimeRange() = default;
    TimeRange(qint64 start, qint64 end);

    bool isNull() const { return m_isNull; }
    qint64 start() const { return m_start; }
    qint64 end() const { return m_end; }

    // "Jan 2, 2024 10:00:00 - Jan 3, 2024 10:00:00" (UTC); the null flag is not shown.
    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_start = 0;
    qint64 m_end = 0;
};

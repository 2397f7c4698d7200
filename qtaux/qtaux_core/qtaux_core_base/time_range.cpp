/*
 * Stores both times as given, without ordering them, and prints each through DateTimeFormatter
 * with the same pattern.
 */
#include "time_range.h"

#include "text_formatters.h"

TimeRange::TimeRange(qint64 start, qint64 end)
    : m_isNull(false)
    , m_start(start)
    , m_end(end)
{
}

QString TimeRange::toString() const
{
    const QString pattern = QStringLiteral("MMM d, yyyy HH:mm:ss");
    return DateTimeFormatter::format(m_start, pattern) + QStringLiteral(" - ") +
           DateTimeFormatter::format(m_end, pattern);
}

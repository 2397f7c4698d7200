/*
 * Stores a start time and a duration as a fixed block of 16 bytes and reads it back. The byte
 * order is little-endian whatever the host uses, so the bytes mean the same on another machine.
 */
#include "date_time_duration.h"

#include <QDateTime>
#include <QDebug>
#include <QtEndian>

DateTimeDuration::DateTimeDuration(qint64 dateTimeUtcMillis, qint64 durationMillis)
    : m_isNull(false)
    , m_dateTimeUtcMillis(dateTimeUtcMillis)
    , m_durationMillis(durationMillis)
{
}

QByteArray DateTimeDuration::toByteArray() const
{
    if (m_isNull)
        return QByteArray();
    // The buffer may start uninitialized because the two writes cover bytes 0 to 7 and 8 to 15. A
    // duration of 1000 (0x3E8) becomes E8 03 and six zero bytes.
    QByteArray bytes(16, Qt::Uninitialized);
    qToLittleEndian<qint64>(m_dateTimeUtcMillis, bytes.data());
    qToLittleEndian<qint64>(m_durationMillis, bytes.data() + 8);
    return bytes;
}

DateTimeDuration DateTimeDuration::fromByteArray(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return DateTimeDuration();
    // Must come before the raw reads, which would run past the end of a shorter array.
    if (bytes.size() != 16) {
        qCritical() << "Wrong serializedForm.length()" << bytes.size();
        return DateTimeDuration();
    }
    return DateTimeDuration(qFromLittleEndian<qint64>(bytes.constData()),
                            qFromLittleEndian<qint64>(bytes.constData() + 8));
}

QString DateTimeDuration::toDebugString() const
{
    if (m_isNull)
        return QStringLiteral("DateTimeDuration[Null]");
    // Shown in the machine's local time zone, so this part of the text varies between machines.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(m_dateTimeUtcMillis, Qt::LocalTime);
    return QStringLiteral("DateTimeDuration[m_dateTimeUtcMillis=") + QString::number(m_dateTimeUtcMillis)
           + QStringLiteral(" (") + start.toString(Qt::TextDate) + QStringLiteral("), m_durationMillis=")
           + QString::number(m_durationMillis) + QLatin1Char(']');
}

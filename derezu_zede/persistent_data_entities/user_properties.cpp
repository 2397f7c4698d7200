#include "user_properties.h"

#include "user_property_key.h"

#include <QDebug>

#include <limits>

namespace {

// Written under the birth-date key for a profile without a birth date.
constexpr qint32 NoDateOfBirth = -1;

// The birth date as its Julian day. A profile that holds no birth date has none: the fallback is the null date,
// not Julian day 0.
struct DateOfBirthWire {
    static qint32 sent(const QDate &date)
    {
        if (!date.isValid())
            return NoDateOfBirth;
        const qint64 julianDay = date.toJulianDay();
        // The stored number is 32 bits wide; a date beyond it cannot be kept and must not wrap into another date.
        if (julianDay < std::numeric_limits<qint32>::min() || julianDay > std::numeric_limits<qint32>::max()) {
            qCritical() << "Date of birth out of range:" << julianDay;
            return NoDateOfBirth;
        }
        return qint32(julianDay);
    }
    static qsizetype payload(qint32) { return 0; }
    static void write(PropertyRecordWriter &writer, qint16 key, qint32 julianDay) { writer.writeInt32(key, julianDay); }
    static QDate read(const ArgMap &map, qint16 key, const QDate &)
    {
        const qint32 julianDay = map.int32Value(key, NoDateOfBirth);
        return julianDay == NoDateOfBirth ? QDate() : QDate::fromJulianDay(julianDay);
    }
};

} // namespace

const QString &UserProperties::emailAddress() const
{
    static const QString empty;
    return m_emailAddresses.isEmpty() ? empty : m_emailAddresses.constFirst();
}

void UserProperties::setEmailAddress(const QString &address)
{
    m_emailAddresses = QStringList{address};
}

TESMAR_PROPERTY_RECORD_CODEC(UserProperties)

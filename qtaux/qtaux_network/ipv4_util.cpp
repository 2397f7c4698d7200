/*
 * Parsing shifts four decimal parts into one integer and yields null on malformed text; formatting
 * masks the bytes out again.
 */
#include "ipv4_util.h"

#include <QStringList>

Ipv4Util::NullableValue Ipv4Util::fromString(const QString &text)
{
    // Empty parts are kept so that "1.2.3.4." splits into five and is refused.
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return NullableValue();
    quint32 value = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const uint byte = part.toUInt(&ok, 10);
        if (!ok || byte > 255)
            return NullableValue();
        value = (value << 8) | byte;
    }
    return NullableValue(value);
}

QString Ipv4Util::toString(quint32 value)
{
    return QString::number((value >> 24) & 0xFF) + QLatin1Char('.') + QString::number((value >> 16) & 0xFF)
        + QLatin1Char('.') + QString::number((value >> 8) & 0xFF) + QLatin1Char('.') + QString::number(value & 0xFF);
}

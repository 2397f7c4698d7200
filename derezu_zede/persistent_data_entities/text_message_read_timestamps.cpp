#include "text_message_read_timestamps.h"

#include <QtEndian>

QByteArray TextMessageReadTimestamps::toByteArray(const TextMessageReadTimestamps &timestamps)
{
    QByteArray bytes(16 * timestamps.size(), Qt::Uninitialized);
    char *p = bytes.data();
    for (auto it = timestamps.cbegin(); it != timestamps.cend(); ++it) {
        qToLittleEndian<qint64>(it.key(), p);
        qToLittleEndian<qint64>(it.value(), p + 8);
        p += 16;
    }
    return bytes;
}

TextMessageReadTimestamps TextMessageReadTimestamps::fromByteArray(const QByteArray &bytes)
{
    TextMessageReadTimestamps result;
    const char *p = bytes.constData();
    const char *const end = p + (bytes.size() / 16) * 16;
    for (; p != end; p += 16) {
        const qint64 userId = qFromLittleEndian<qint64>(p);
        const qint64 readUtcMillis = qFromLittleEndian<qint64>(p + 8);
        // Stored in ascending order: the end is the right place almost always, which keeps the filling linear.
        if (result.isEmpty() || result.lastKey() < userId)
            result.insert(result.cend(), userId, readUtcMillis);
        else
            result.insert(userId, readUtcMillis);
    }
    return result;
}

QList<qint64> TextMessageReadTimestamps::userIds(const TextMessageReadTimestamps &timestamps)
{
    return timestamps.keys();
}

QString TextMessageReadTimestamps::toString(const TextMessageReadTimestamps &timestamps)
{
    QString text = QStringLiteral("TextMessageReadTimestamps[");
    bool first = true;
    for (auto it = timestamps.cbegin(); it != timestamps.cend(); ++it) {
        if (!first)
            text += QLatin1String(", ");
        first = false;
        text += QString::number(it.key()) + QLatin1Char(':') + QString::number(it.value());
    }
    text += QLatin1Char(']');
    return text;
}

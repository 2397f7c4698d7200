#include "text_formatters.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>

#include <cmath>
#include <limits>

QString PercentFormatter::format(double part, double whole)
{
    if (whole == 0.0)
        return QStringLiteral("00.00%");
    double x = part / whole * 10000.0;
    x = x >= 0.0 ? x + 0.5 : x - 0.5;
    if (std::isnan(x))
        return QStringLiteral("nan%");
    if (std::isinf(x))
        return (x > 0 ? QStringLiteral("inf") : QStringLiteral("-inf")) + QLatin1Char('%');
    // Beyond what 32 bits hold, the rounding is done in double precision (the int conversion would be undefined).
    const bool fitsInt32 = x > std::numeric_limits<qint32>::min() - 1.0 && x < std::numeric_limits<qint32>::max() + 1.0;
    const double value = (fitsInt32 ? static_cast<double>(static_cast<qint32>(x)) : std::trunc(x)) / 100.0;
    QString text = QString::number(value, 'g', 6);
    // Six significant digits turn a million percent and more into exponent notation, which the suffix rules
    // below would mangle ("2e+07.00%"): such values are printed in full instead.
    if (text.contains(QLatin1Char('e')))
        return QString::number(value, 'f', 2) + QLatin1Char('%');
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        text += QStringLiteral(".00%");
    else if (dot == text.size() - 2)
        text += QStringLiteral("0%");
    else
        text += QLatin1Char('%');
    return text;
}

QString DateTimeFormatter::format(qint64 utcMillis, const QString &format)
{
    return QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(utcMillis, Qt::UTC), format);
}

QString DurationFormatter::format(qint64 millis)
{
    // The magnitude in unsigned arithmetic, so the most negative value has one too.
    const quint64 m = millis < 0 ? quint64(0) - quint64(millis) : quint64(millis);
    const quint64 days = m / 86400000;
    const quint64 rest = m % 86400000;
    const quint64 parts[] = {days, rest / 3600000, (rest % 3600000) / 60000, (rest % 60000) / 1000, rest % 1000};
    const char *units[] = {"d:", "h:", "m:", "s:", "z"};
    QString text;
    if (millis < 0)
        text += QLatin1Char('-');
    bool started = false;
    for (int i = 0; i < 5; ++i) {
        if (parts[i] > 0 || started) {
            text += QString::number(parts[i]);
            text += QLatin1String(units[i]);
            started = true;
        }
    }
    // Nothing was printed for 0 (and the sign only ever goes with a non-zero value).
    return text;
}

QString DataSizeFormatter::format(qint64 dataSize)
{
    if (dataSize < 0) {
        qCritical() << "Invalid dataSize:" << dataSize;
        dataSize = 0;
    }
    const quint64 size = quint64(dataSize);
    int groups[7];
    for (int i = 0; i < 6; ++i)
        groups[i] = int((size >> (10 * i)) & 0x3FF);
    groups[6] = int(size >> 60);

    int u = 0;
    for (int i = 6; i > 0; --i) {
        if (groups[i] != 0) {
            u = i;
            break;
        }
    }
    // 1000..1023 of a unit print as a fraction of the next one, so the text keeps to three digits.
    if (groups[u] > 999)
        ++u;

    QString text = QString::number(u < 7 ? groups[u] : 0);
    if (u > 0 && text.size() < 3) {
        const int h = groups[u - 1] * 100 / 1024;
        const QString fraction = QStringLiteral(".%1").arg(h, 2, 10, QLatin1Char('0'));
        text += text.size() == 1 ? fraction : fraction.left(2);
    }
    static const char *const units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
    text += u < 7 ? QLatin1String(units[u]) : QLatin1String("?");
    return text;
}

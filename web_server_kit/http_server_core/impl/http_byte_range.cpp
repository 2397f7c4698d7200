#include "http_byte_range.h"

#include <QRegularExpression>

namespace http_server_core_impl {

HttpByteRange HttpByteRange::fromRangeHeader(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("bytes=(\\d+)-(\\d*)"));
    HttpByteRange range;
    const QRegularExpressionMatch match = pattern.match(value);
    if (!match.hasMatch())
        return range;
    bool ok = false;
    const qint64 first = match.captured(1).toLongLong(&ok, 10);
    if (!ok)
        return range;
    qint64 last = -1;
    if (!match.capturedView(2).isEmpty()) {
        last = match.captured(2).toLongLong(&ok, 10);
        // An end before the start makes the range invalid, and an invalid range is ignored.
        if (!ok || last < first)
            return range;
    }
    range.isNull = false;
    range.first = first;
    range.last = last;
    return range;
}

} // namespace http_server_core_impl

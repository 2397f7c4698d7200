/*
 * Reads a number out of the request path: in /items//42 the empty element is dropped, so index 1
 * gives 42.
 */
#include "http_request.h"

bool HttpRequest::pathElementToInt64(int index, qint64 *value) const
{
    Q_ASSERT(index >= 0);
    const QStringList elements = path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (index < 0 || index >= elements.size())
        return false;
    bool ok = false;
    const qint64 number = elements.at(index).toLongLong(&ok, 10);
    if (!ok)
        return false;
    *value = number;
    return true;
}

/*
 * Converts between method names and values through one table, used in both directions.
 */
#include "http_request_method.h"

namespace {

// The position is the enum value, so "Put" at 3 must match Put = 3; a change in order or number
// has to be made in both.
const char *const kNames[] = {"Get", "Head", "Post", "Put", "Delete", "Connect", "Options", "Trace", "Patch"};

} // namespace

HttpRequestMethod HttpRequestMethod::fromString(const QString &text, bool *ok)
{
    for (int i = 0; i < int(std::size(kNames)); ++i) {
        if (text.compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0) {
            if (ok)
                *ok = true;
            return HttpRequestMethod(Value(i));
        }
    }
    if (ok)
        *ok = false;
    return HttpRequestMethod();
}

QString HttpRequestMethod::name() const
{
    return QString::fromLatin1(kNames[m_value]);
}

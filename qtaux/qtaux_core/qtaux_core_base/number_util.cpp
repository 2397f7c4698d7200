/*
 * Converts text to integers through Qt's 64-bit parsers, and the unsigned variants share one
 * template that narrows the result.
 */
#include "number_util.h"

#include <limits>

namespace {

// The range check comes before the cast, which would otherwise wrap: "256" parses as 256, exceeds
// 255 and is refused for quint8 instead of becoming 0.
template<typename T>
bool parseUnsigned(const QString &text, T *result, int base)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, base);
    if (!ok || value > std::numeric_limits<T>::max()) {
        return false;
    }
    *result = static_cast<T>(value);
    return true;
}

} // namespace

bool NumberUtil::parseUInt8(const QString &text, quint8 *result, int base)
{
    return parseUnsigned(text, result, base);
}

bool NumberUtil::parseUInt16(const QString &text, quint16 *result, int base)
{
    return parseUnsigned(text, result, base);
}

bool NumberUtil::parseInt64(const QString &text, qint64 *result, int base)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, base);
    if (!ok) {
        return false;
    }
    *result = value;
    return true;
}

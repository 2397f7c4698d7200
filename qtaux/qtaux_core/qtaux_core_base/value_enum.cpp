/*
 * Critical-log helpers for ValueEnum: name() falls back to the number's decimal text, fromInt() to
 * the catch-all.
 */
#include "value_enum.h"

namespace value_enum_impl {

QString unexpectedValueName(int value)
{
    const QString text = QString::number(value);
    qCritical() << "Unexpected m_value:" << text;
    return text;
}

void logUnexpectedInt(const char *text, int value)
{
    qCritical() << text << value;
}

} // namespace value_enum_impl

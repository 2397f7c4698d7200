/*
 * Converts between integers, result codes and their display text.
 */
#include "ldap_result_code.h"

bool LdapResultCode::fromInt(int value, LdapResultCode *target)
{
    // The check comes before the cast, which wraps 305 to 49.
    if (!isKnown(value)) {
        value_enum_impl::logUnexpectedInt(fromIntText, value);
        return false;
    }
    *target = LdapResultCode(static_cast<Value>(value));
    return true;
}

QString LdapResultCode::toString() const
{
    return name() + QStringLiteral(" (") + QString::number(toInt()) + QLatin1Char(')');
}

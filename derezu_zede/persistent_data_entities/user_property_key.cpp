/*
 * Builds the list of all profile field keys once, from the name table, on the first call to
 * allValues().
 */
#include "user_property_key.h"

const QList<UserPropertyKey> &UserPropertyKey::allValues()
{
    static const QList<UserPropertyKey> values = [] {
        QList<UserPropertyKey> result;
        result.reserve(std::size(names));
        for (const ValueEnumName &entry : names)
            result.append(UserPropertyKey(static_cast<Value>(entry.value)));
        return result;
    }();
    return values;
}

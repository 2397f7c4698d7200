/*
 * Converts between a map of 16-bit keys to one-element ArgLists and a flat ArgList of alternating
 * keys and wrapped values. Writing goes through a typed insert, which builds a one-element list
 * and stores it in m_values, and toByteArray then wraps each stored list in a ByteArray element.
 * Reading either rebuilds the whole map with fromByteArray or picks a single value out of the
 * bytes with valueFromByteArray, and both must refuse the same input. The typed getters share one
 * lookup template, and the variants with a default are layered on top of it.
 */
#include "arg_map.h"

#include <QtEndian>

bool ArgMap::fromByteArray(const QByteArray &data, ArgMap *target)
{
    ArgList pairs;
    if (!ArgList::fromByteArray(data, &pairs) || pairs.size() % 2 != 0)
        return false;
    // Pairs are gathered in a local map, so a bad pair found late leaves the target as it was.
    QMap<qint16, ArgList> values;
    QByteArray valueBytes;
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        qint16 key = 0;
        ArgList value;
        // To the outer parse a value is just opaque bytes, so it needs a parse of its own here,
        // and it must hold exactly one element.
        if (!pairs.getInt16(i, &key) || !pairs.getByteArray(i + 1, &valueBytes)
            || !ArgList::fromByteArray(valueBytes, &value) || value.size() != 1)
            return false;
        // A key listed again replaces its earlier value: the last pair wins.
        values.insert(key, value);
    }
    target->m_values = std::move(values);
    return true;
}

bool ArgMap::valueFromByteArray(const QByteArray &data, qint16 key, ArgList *value)
{
    // Checked as fromByteArray checks a record, but in place and without allocating: the bytes must be a valid
    // list of (Int16 key, ByteArray holding a one-element list) pairs.
    const qsizetype count = ArgList::elementCount(data);
    if (count < 0 || count % 2 != 0)
        return false;
    const char *const bytes = data.constData();
    const qsizetype size = data.size();
    QByteArrayView found;
    bool hasKey = false;
    // Walks one pair per step: the key's tag at p, the key at p + 1, the ByteArray tag at p + 3,
    // its length at p + 4 and the value from p + 8. A value of 5 bytes puts the next pair at p +
    // 13.
    for (qsizetype p = 0; p < size;) {
        // The list is valid, so every element is complete: only the tags of the pair need checking.
        if (bytes[p] != char(ArgValueType::Int16) || p + 3 >= size || bytes[p + 3] != char(ArgValueType::ByteArray))
            return false;
        const qint16 pairKey = qFromLittleEndian<qint16>(bytes + p + 1);
        const qint32 length = qFromLittleEndian<qint32>(bytes + p + 4);
        const QByteArrayView valueBytes(bytes + p + 8, length);
        // Values under other keys are checked too; otherwise this would accept a record that
        // fromByteArray refuses.
        if (ArgList::elementCount(valueBytes) != 1)
            return false;
        // As in fromByteArray, the last pair of a key wins.
        if (pairKey == key) {
            // Only a view is kept, so a key that occurs several times costs no copy for the pairs
            // that are later overridden.
            found = valueBytes;
            hasKey = true;
        }
        p += 8 + length;
    }
    // Stays empty when the key was absent, which still counts as success. When the key was found,
    // toByteArray makes a deep copy, so the returned list does not keep the whole record's buffer
    // alive.
    ArgList result;
    if (hasKey && !ArgList::fromByteArray(found.toByteArray(), &result))
        return false; // cannot happen: the bytes were checked above
    *value = std::move(result);
    return true;
}

QByteArray ArgMap::toByteArray() const
{
    ArgList pairs;
    qsizetype bytes = 0;
    // Each pair costs 3 bytes for the Int16 element (tag and key) and 5 for the ByteArray's tag
    // and length, plus the value itself: two values of 5 bytes make 26 bytes in 4 elements.
    for (const ArgList &value : m_values)
        bytes += 3 + 5 + value.toByteArray().size();
    pairs.reserve(bytes, 2 * m_values.size());
    // QMap iterates in ascending key order, so the output does not depend on the order of the
    // inserts.
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        pairs.appendInt16(it.key());
        pairs.appendByteArray(it.value().toByteArray());
    }
    return pairs.toByteArray();
}

// The one-element rule is the caller's to keep, as the size is not checked here: a list of another
// size would be written by toByteArray, and fromByteArray would then refuse the whole record.
void ArgMap::insert(qint16 key, const ArgList &value)
{
    m_values.insert(key, value);
}

namespace {

// Takes the append method as a member pointer, so the typed builders below differ only in the
// method they name, and that method decides the tag a getter must later match.
template <typename Append, typename T>
ArgList singleElement(Append append, const T &value)
{
    ArgList list;
    (list.*append)(value);
    return list;
}

} // namespace

ArgList ArgMap::boolValue(bool value)
{
    return singleElement(&ArgList::appendBool, value);
}

ArgList ArgMap::int8Value(qint8 value)
{
    return singleElement(&ArgList::appendInt8, value);
}

ArgList ArgMap::int32Value(qint32 value)
{
    return singleElement(&ArgList::appendInt32, value);
}

ArgList ArgMap::int64Value(qint64 value)
{
    return singleElement(&ArgList::appendInt64, value);
}

// The numbers go in together as one list-typed element, not as one element each, which is what
// keeps the result a one-element list.
ArgList ArgMap::int64ListValue(const QList<qint64> &value)
{
    return singleElement(&ArgList::appendInt64List, value);
}

ArgList ArgMap::byteArrayValue(const QByteArray &value)
{
    return singleElement(&ArgList::appendByteArray, value);
}

ArgList ArgMap::stringValue(const QString &value)
{
    return singleElement(&ArgList::appendString, value);
}

ArgList ArgMap::stringListValue(const QStringList &value)
{
    return singleElement(&ArgList::appendStringList, value);
}

// Replaces whatever the key held, even a value of another type, since the tag is stored with the
// value and not with the key.
void ArgMap::insertBool(qint16 key, bool value)
{
    insert(key, boolValue(value));
}

void ArgMap::insertInt8(qint16 key, qint8 value)
{
    insert(key, int8Value(value));
}

void ArgMap::insertInt32(qint16 key, qint32 value)
{
    insert(key, int32Value(value));
}

void ArgMap::insertInt64(qint16 key, qint64 value)
{
    insert(key, int64Value(value));
}

void ArgMap::insertInt64List(qint16 key, const QList<qint64> &value)
{
    insert(key, int64ListValue(value));
}

void ArgMap::insertByteArray(qint16 key, const QByteArray &value)
{
    insert(key, byteArrayValue(value));
}

void ArgMap::insertString(qint16 key, const QString &value)
{
    insert(key, stringValue(value));
}

void ArgMap::insertStringList(qint16 key, const QStringList &value)
{
    insert(key, stringListValue(value));
}

// Fails both for a missing key and for a value with a different tag, leaving the result untouched.
// Nothing is widened: a value stored by insertInt32 is not found by getInt64.
template <typename T>
bool ArgMap::get(qint16 key, bool (ArgList::*getter)(qsizetype, T *) const, T *result) const
{
    const auto it = m_values.constFind(key);
    return it != m_values.cend() && (it.value().*getter)(0, result);
}

// A value of the wrong type yields the default just as a missing key does; callers who must notice
// that a read failed need the bool-returning getters.
template <typename T>
T ArgMap::valueOr(qint16 key, bool (ArgList::*getter)(qsizetype, T *) const, const T &defaultValue) const
{
    T value = defaultValue;
    return get(key, getter, &value) ? value : defaultValue;
}

bool ArgMap::getBool(qint16 key, bool *result) const
{
    return get(key, &ArgList::getBool, result);
}

bool ArgMap::getInt8(qint16 key, qint8 *result) const
{
    return get(key, &ArgList::getInt8, result);
}

bool ArgMap::getInt32(qint16 key, qint32 *result) const
{
    return get(key, &ArgList::getInt32, result);
}

bool ArgMap::getInt64(qint16 key, qint64 *result) const
{
    return get(key, &ArgList::getInt64, result);
}

bool ArgMap::getInt64List(qint16 key, QList<qint64> *result) const
{
    return get(key, &ArgList::getInt64List, result);
}

bool ArgMap::getByteArray(qint16 key, QByteArray *result) const
{
    return get(key, &ArgList::getByteArray, result);
}

bool ArgMap::getString(qint16 key, QString *result) const
{
    return get(key, &ArgList::getString, result);
}

bool ArgMap::getStringList(qint16 key, QStringList *result) const
{
    return get(key, &ArgList::getStringList, result);
}

// Shares its name with the static builder and is told apart by the argument count: one argument
// makes a list, a key and a default read the record.
bool ArgMap::boolValue(qint16 key, bool defaultValue) const
{
    return valueOr(key, &ArgList::getBool, defaultValue);
}

qint8 ArgMap::int8Value(qint16 key, qint8 defaultValue) const
{
    return valueOr(key, &ArgList::getInt8, defaultValue);
}

qint32 ArgMap::int32Value(qint16 key, qint32 defaultValue) const
{
    return valueOr(key, &ArgList::getInt32, defaultValue);
}

qint64 ArgMap::int64Value(qint16 key, qint64 defaultValue) const
{
    return valueOr(key, &ArgList::getInt64, defaultValue);
}

QList<qint64> ArgMap::int64ListValue(qint16 key, const QList<qint64> &defaultValue) const
{
    return valueOr(key, &ArgList::getInt64List, defaultValue);
}

QByteArray ArgMap::byteArrayValue(qint16 key, const QByteArray &defaultValue) const
{
    return valueOr(key, &ArgList::getByteArray, defaultValue);
}

QString ArgMap::stringValue(qint16 key, const QString &defaultValue) const
{
    return valueOr(key, &ArgList::getString, defaultValue);
}

QStringList ArgMap::stringListValue(qint16 key, const QStringList &defaultValue) const
{
    return valueOr(key, &ArgList::getStringList, defaultValue);
}

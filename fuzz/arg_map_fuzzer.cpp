// Feeds arbitrary bytes to ArgMap::fromByteArray. A record that parses must re-encode to bytes that parse to
// the same record, and to the input itself when the input listed unique keys in ascending order. The one-key
// reader, valueFromByteArray, must refuse exactly the bytes the full reader refuses and find the same values.
#include "arg_map.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The typed getters of two maps agree on one key.
template <typename T>
void checkSame(const ArgMap &a, const ArgMap &b, qint16 key, bool (ArgMap::*getter)(qint16, T *) const)
{
    T first {};
    T second {};
    const bool found = (a.*getter)(key, &first);
    check(found == (b.*getter)(key, &second));
    check(!found || first == second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    ArgMap map;
    if (!ArgMap::fromByteArray(input, &map)) {
        ArgList untouched;
        untouched.appendInt8(1);
        const ArgList before = untouched;
        check(!ArgMap::valueFromByteArray(input, 0, &untouched));
        check(!ArgMap::valueFromByteArray(input, size > 0 ? qint16(data[0]) : 3, &untouched));
        check(untouched.toByteArray() == before.toByteArray());
        return 0;
    }

    const QByteArray encoded = map.toByteArray();
    ArgMap again;
    check(ArgMap::fromByteArray(encoded, &again));
    check(again.toByteArray() == encoded);

    // The input's pairs parse as an ArgList of Int16 keys; ascending unique keys must come back unchanged.
    ArgList pairs;
    check(ArgList::fromByteArray(input, &pairs));
    bool ordered = true;
    qint16 previous = 0;
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        qint16 key = 0;
        check(pairs.getInt16(i, &key));
        if (i > 0 && key <= previous)
            ordered = false;
        previous = key;
        // Every key holds exactly one value, which at most one typed getter reads.
        int readers = 0;
        bool b;
        qint8 i8;
        qint32 i32;
        qint64 i64;
        QList<qint64> l64;
        QByteArray bytes;
        QString text;
        QStringList texts;
        readers += map.getBool(key, &b);
        readers += map.getInt8(key, &i8);
        readers += map.getInt32(key, &i32);
        readers += map.getInt64(key, &i64);
        readers += map.getInt64List(key, &l64);
        readers += map.getByteArray(key, &bytes);
        readers += map.getString(key, &text);
        readers += map.getStringList(key, &texts);
        check(readers <= 1);

        ArgList value;
        check(ArgMap::valueFromByteArray(input, key, &value));
        ArgMap one;
        one.insert(key, value);
        checkSame(map, one, key, &ArgMap::getBool);
        checkSame(map, one, key, &ArgMap::getInt8);
        checkSame(map, one, key, &ArgMap::getInt32);
        checkSame(map, one, key, &ArgMap::getInt64);
        checkSame(map, one, key, &ArgMap::getInt64List);
        checkSame(map, one, key, &ArgMap::getByteArray);
        checkSame(map, one, key, &ArgMap::getString);
        checkSame(map, one, key, &ArgMap::getStringList);
    }
    check(!ordered || encoded == input);
    return 0;
}

/*
 * Pins down how ArgMap, a map from qint16 keys to typed values, turns into bytes and back. A
 * record is a flat run of pairs: an Int16 key, then a ByteArray that itself holds a serialized
 * one-element ArgList. Some tests start from hand-written bytes to fix that layout, others start
 * from inserts and go through toByteArray and fromByteArray. Two read paths are held to the same
 * answers: parsing the whole record into a map, and valueFromByteArray, which picks out one key.
 * Targets are filled beforehand, so a test can tell an overwritten result from an untouched one.
 */
#include "arg_map.h"
#include "hex_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ArgMapTest, EmptyMapAndEmptyBytes)
{
    EXPECT_TRUE(ArgMap().toByteArray().isEmpty());
    ArgMap map;
    map.insertInt32(1, 1);
    // The map already holds key 1, so this shows that a successful parse replaces the old content
    // instead of merging into it. Empty bytes count as a valid record with no pairs.
    ASSERT_TRUE(ArgMap::fromByteArray(QByteArray(), &map));
    EXPECT_TRUE(map.toByteArray().isEmpty());
    qint32 value = 0;
    EXPECT_FALSE(map.getInt32(1, &value));
}

TEST(ArgMapTest, KeyedBoolExample)
{
    // 04 marks the Int16 key, 3 in little-endian order. 18 marks a ByteArray whose four-byte
    // length is 2, and those two bytes, 01 01, are the wrapped list holding Bool true.
    const QByteArray bytes = hex("04 03 00 18 02 00 00 00 01 01");
    ArgMap written;
    written.insertBool(3, true);
    EXPECT_EQ(written.toByteArray(), bytes);

    ArgMap map;
    ASSERT_TRUE(ArgMap::fromByteArray(bytes, &map));
    bool value = false;
    EXPECT_TRUE(map.getBool(3, &value));
    EXPECT_TRUE(value);
    // A getter that fails must leave its output alone, so the 9 has to survive the type mismatch.
    qint32 number = 9;
    EXPECT_FALSE(map.getInt32(3, &number));
    EXPECT_EQ(number, 9);
    // Asking with both defaults proves that an absent key returns the caller's value and not a
    // fixed false.
    EXPECT_FALSE(map.boolValue(4, false));
    EXPECT_TRUE(map.boolValue(4, true));
    EXPECT_EQ(map.int32Value(3, 12), 12);
}

TEST(ArgMapTest, LastPairOfAKeyWins)
{
    // Key 3 first as Int8 1, then as Bool true.
    ArgMap map;
    ASSERT_TRUE(ArgMap::fromByteArray(hex("04 03 00 18 02 00 00 00 02 01 04 03 00 18 02 00 00 00 01 01"), &map));
    EXPECT_TRUE(map.boolValue(3, false));
    // The Int8 1 is gone, so the default 0 comes back. A map that kept one value per type would
    // return 1 here.
    EXPECT_EQ(map.int8Value(3, 0), 0);
    // Duplicates collapse on parsing: twenty bytes went in and only the ten of the last pair come
    // out, so a round trip need not reproduce its input.
    EXPECT_EQ(map.toByteArray(), hex("04 03 00 18 02 00 00 00 01 01"));
}

TEST(ArgMapTest, KeysComeOutInAscendingSignedOrder)
{
    // Pairs listed with the keys 5, -1 and 2.
    const QByteArray unordered = hex("04 05 00 18 02 00 00 00 02 05"
                                     "04 ff ff 18 02 00 00 00 02 ff"
                                     "04 02 00 18 02 00 00 00 02 02");
    ArgMap map;
    ASSERT_TRUE(ArgMap::fromByteArray(unordered, &map));
    // ff ff is -1 and sorts first. Compared as unsigned it would be 65535 and come last.
    EXPECT_EQ(map.toByteArray(), hex("04 ff ff 18 02 00 00 00 02 ff"
                                     "04 02 00 18 02 00 00 00 02 02"
                                     "04 05 00 18 02 00 00 00 02 05"));
}

TEST(ArgMapTest, MalformedRecordsFailAndLeaveTheTargetAlone)
{
    // Each row breaks one rule of the layout. In the last row the first pair is complete and only
    // the second, with an empty value list for key 4, is bad, which catches a parser that stores
    // pairs before the whole record has been checked.
    const struct
    {
        const char *bytes;
        const char *why;
    } cases[] = {
        {"06 05 00 00", "not an ArgList"},
        {"04 03 00", "odd element count"},
        {"06 03 00 00 00 18 02 00 00 00 01 01", "Int32 key"},
        {"04 03 00 01 01", "value not a ByteArray"},
        {"04 03 00 18 02 00 00 00 06 01", "value bytes not an ArgList"},
        {"04 03 00 18 00 00 00 00", "empty value list"},
        {"04 03 00 18 04 00 00 00 01 01 01 00", "two-element value list"},
        {"04 03 00 18 02 00 00 00 01 01 04 04 00 18 00 00 00 00", "bad second pair"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ArgMap map;
        map.insertString(1, QStringLiteral("kept"));
        const QByteArray before = map.toByteArray();
        EXPECT_FALSE(ArgMap::fromByteArray(hex(c.bytes), &map));
        EXPECT_EQ(map.toByteArray(), before);
        // The one-key reader refuses the same bytes, whichever key it looks for.
        for (qint16 key : {3, 4}) {
            // In the last row key 3 has a good value ahead of the bad pair, yet the lookup must
            // still fail. It therefore has to check the record to its end and write the output
            // only on success, leaving the Int8 9 in place.
            ArgList value = ArgMap::int8Value(9);
            EXPECT_FALSE(ArgMap::valueFromByteArray(hex(c.bytes), key, &value));
            EXPECT_EQ(value.toByteArray(), hex("02 09"));
        }
    }
}

TEST(ArgMapTest, ValueFromBytesMatchesTheLookupInTheMap)
{
    const QByteArray repeated = hex("04 03 00 18 02 00 00 00 02 01 04 03 00 18 02 00 00 00 01 01");
    const QByteArray unordered = hex("04 05 00 18 02 00 00 00 02 05"
                                     "04 ff ff 18 06 00 00 00 18 01 00 00 00 61"
                                     "04 02 00 18 02 00 00 00 02 02");
    const struct
    {
        QByteArray record;
        qint16 key;
        const char *value; // the bytes of the one-element list, empty for an absent key
    } cases[] = {
        {QByteArray(), 3, ""},
        {repeated, 3, "01 01"}, // the last pair wins
        {repeated, 4, ""},
        {unordered, -1, "18 01 00 00 00 61"},
        {unordered, 2, "02 02"},
        {unordered, 5, "02 05"},
        {unordered, 3, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.record.toHex(' ').toStdString() + " key " + std::to_string(c.key));
        // The list starts out non-empty so that an absent key has to clear it. Absence is reported
        // as true with an empty list, while false is kept for malformed records.
        ArgList value = ArgMap::int8Value(9);
        ASSERT_TRUE(ArgMap::valueFromByteArray(c.record, c.key, &value));
        EXPECT_EQ(value.toByteArray(), hex(c.value));
        EXPECT_EQ(value.size(), value.toByteArray().isEmpty() ? 0 : 1);
    }
    // What a reader takes from the list is what the map gives.
    ArgMap map;
    ASSERT_TRUE(ArgMap::fromByteArray(unordered, &map));
    ArgList value;
    ASSERT_TRUE(ArgMap::valueFromByteArray(unordered, -1, &value));
    QByteArray bytes;
    ASSERT_TRUE(value.getByteArray(0, &bytes));
    EXPECT_EQ(bytes, map.byteArrayValue(-1, QByteArray()));
}

TEST(ArgMapTest, InsertReplacesAValueOfAnyType)
{
    ArgMap map;
    map.insertInt64(7, 70);
    // The type belongs to the value, not to the key, so a String may take the place of an Int64.
    // The old 70 must no longer be readable.
    map.insertString(7, QStringLiteral("seven"));
    qint64 number = 1;
    EXPECT_FALSE(map.getInt64(7, &number));
    EXPECT_EQ(number, 1);
    EXPECT_EQ(map.stringValue(7, QString()), QStringLiteral("seven"));
}

TEST(ArgMapTest, TypedValuesRoundTrip)
{
    const QList<qint64> ids = {1, -2, 3};
    const QStringList names = {QStringLiteral("a"), QStringLiteral("\u00e9")};
    // The QSize counts as a single element, which a value list needs in order to be parsed back.
    ArgList raw;
    raw.appendSize(QSize(2, 3));

    ArgMap written;
    // -32768 and 32767, used further down, are the two ends of the qint16 key range.
    written.insertBool(-32768, true);
    written.insertInt8(1, -8);
    written.insertInt32(2, -32);
    written.insertInt64(3, -64);
    written.insertInt64List(4, ids);
    // The explicit length is needed because the data starts with a zero byte. Without it
    // QByteArray would stop there and be empty.
    written.insertByteArray(5, QByteArray("\x00\x01", 2));
    written.insertString(6, QStringLiteral("text"));
    written.insertStringList(32767, names);
    written.insert(8, raw);

    ArgMap map;
    ASSERT_TRUE(ArgMap::fromByteArray(written.toByteArray(), &map));
    // Comparing the bytes also covers key 8, whose QSize is not read back by a typed getter below.
    EXPECT_EQ(map.toByteArray(), written.toByteArray());
    EXPECT_TRUE(map.boolValue(-32768, false));
    EXPECT_EQ(map.int8Value(1, 0), -8);
    EXPECT_EQ(map.int32Value(2, 0), -32);
    EXPECT_EQ(map.int64Value(3, 0), -64);
    EXPECT_EQ(map.int64ListValue(4, {}), ids);
    EXPECT_EQ(map.byteArrayValue(5, {}), QByteArray("\x00\x01", 2));
    EXPECT_EQ(map.stringValue(6, {}), QStringLiteral("text"));
    EXPECT_EQ(map.stringListValue(32767, {}), names);

    // Defaults for absent keys and for values of another type.
    EXPECT_EQ(map.int64ListValue(9, {5}), QList<qint64>{5});
    // Key 6 holds a String and key 5 a ByteArray. Neither is converted to the other, so both
    // lookups fall back to their defaults.
    EXPECT_EQ(map.byteArrayValue(6, "d"), QByteArray("d"));
    EXPECT_EQ(map.stringValue(5, QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(map.stringListValue(6, {QStringLiteral("d")}), QStringList{QStringLiteral("d")});
    // Key 2 holds Int32 -32, and integers are not widened: asking for an Int64 gives the default
    // 4.
    EXPECT_EQ(map.int64Value(2, 4), 4);
    EXPECT_EQ(map.int8Value(8, 3), 3);
}

TEST(ArgMapTest, CopiesAreIndependent)
{
    ArgMap a;
    a.insertInt32(1, 1);
    ArgMap b = a;
    // Writing to the copy after the assignment must not reach the original, even if both share
    // storage until then.
    b.insertInt32(1, 2);
    EXPECT_EQ(a.int32Value(1, 0), 1);
    EXPECT_EQ(b.int32Value(1, 0), 2);
}

} // namespace

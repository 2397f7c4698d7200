/*
 * Checks ArgList, a list of typed values kept as one byte buffer in which an element is a tag byte
 * followed by a little-endian payload, with a length or count in front where the size varies.
 * Tables of hex text pin the layout in both directions: appenders must produce the bytes, and
 * fromByteArray must accept or refuse them. Other tests cover the strict getters, nesting and
 * element bounds, parsing in pieces, removal, lists written in place, lookups in varying order and
 * from two threads, and the printed form. Most buffers are written as text for hex(), and the
 * parse table serves two tests.
 */
#include "arg_list.h"
#include "hex_bytes.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace {

// One appender call and what it must write: build adds a single element to an empty list, bytes is
// the whole expected buffer as hex text, and type is the tag that both the built and the parsed
// list must report.
struct EncodingCase
{
    const char *name;
    std::function<void(ArgList &)> build;
    const char *bytes;
    ArgValueType type;
};

// Every appender, byte for byte; parsing the bytes back must give one element of the same tag.
const EncodingCase kEncodingCases[] = {
    {"bool true", [](ArgList &a) { a.appendBool(true); }, "01 01", ArgValueType::Bool},
    {"bool false", [](ArgList &a) { a.appendBool(false); }, "01 00", ArgValueType::Bool},
    {"int8", [](ArgList &a) { a.appendInt8(-2); }, "02 fe", ArgValueType::Int8},
    {"int16", [](ArgList &a) { a.appendInt16(-2); }, "04 fe ff", ArgValueType::Int16},
    {"uint16", [](ArgList &a) { a.appendUInt16(0xABCD); }, "05 cd ab", ArgValueType::UInt16},
    {"int32", [](ArgList &a) { a.appendInt32(5); }, "06 05 00 00 00", ArgValueType::Int32},
    {"uint32", [](ArgList &a) { a.appendUInt32(0xDEADBEEF); }, "07 ef be ad de", ArgValueType::UInt32},
    {"int64", [](ArgList &a) { a.appendInt64(-2); }, "08 fe ff ff ff ff ff ff ff", ArgValueType::Int64},
    {"double", [](ArgList &a) { a.appendDouble(1.0); }, "0b 00 00 00 00 00 00 f0 3f", ArgValueType::Double},
    {"int8 list", [](ArgList &a) { a.appendInt8List({1, -1}); }, "0c 02 00 00 00 01 ff", ArgValueType::Int8List},
    {"empty int8 list", [](ArgList &a) { a.appendInt8List({}); }, "0c 00 00 00 00", ArgValueType::Int8List},
    {"int16 list", [](ArgList &a) { a.appendInt16List({1, -2}); }, "0e 02 00 00 00 01 00 fe ff",
     ArgValueType::Int16List},
    {"int64 list", [](ArgList &a) { a.appendInt64List({258}); }, "12 01 00 00 00 02 01 00 00 00 00 00 00",
     ArgValueType::Int64List},
    {"nested list",
     [](ArgList &a) {
         // A nested list is stored as its own bytes behind their length. The length counts bytes,
         // not elements: one Bool inside gives 2, for 01 01.
         ArgList inner;
         inner.appendBool(true);
         a.appendArgList(inner);
     },
     "16 02 00 00 00 01 01", ArgValueType::ArgList},
    {"empty nested list", [](ArgList &a) { a.appendArgList(ArgList()); }, "16 00 00 00 00", ArgValueType::ArgList},
    {"byte array", [](ArgList &a) { a.appendByteArray(QByteArray("a\xff", 2)); }, "18 02 00 00 00 61 ff",
     ArgValueType::ByteArray},
    {"empty byte array", [](ArgList &a) { a.appendByteArray({}); }, "18 00 00 00 00", ArgValueType::ByteArray},
    {"string", [](ArgList &a) { a.appendString(QStringLiteral("ab")); }, "1a 02 00 00 00 61 62", ArgValueType::String},
    // The length counts UTF-8 bytes, not characters.
    {"string e-acute", [](ArgList &a) { a.appendString(QStringLiteral("\u00e9")); }, "1a 02 00 00 00 c3 a9",
     ArgValueType::String},
    {"empty string", [](ArgList &a) { a.appendString(QString()); }, "1a 00 00 00 00", ArgValueType::String},
    {"string list", [](ArgList &a) { a.appendStringList({QStringLiteral("a"), QString(), QStringLiteral("\u00e9")}); },
     "1b 03 00 00 00 01 00 00 00 61 00 00 00 00 02 00 00 00 c3 a9", ArgValueType::StringList},
    {"size", [](ArgList &a) { a.appendSize(QSize(640, -1)); }, "1e 80 02 00 00 ff ff ff ff", ArgValueType::Size},
};

// The comparison goes through toHex so that a failure prints readable bytes. The tag alone would
// not show a wrongly read value, so the parsed list must also print the same text as the built
// one.
TEST(ArgListTest, AppendersWriteTheExactBytesAndParseBack)
{
    for (const EncodingCase &c : kEncodingCases) {
        SCOPED_TRACE(c.name);
        ArgList built;
        c.build(built);
        EXPECT_EQ(built.toByteArray().toHex(' '), hex(c.bytes).toHex(' '));
        ASSERT_EQ(built.size(), 1);
        EXPECT_EQ(built.typeAt(0), c.type);

        ArgList parsed;
        ASSERT_TRUE(ArgList::fromByteArray(hex(c.bytes), &parsed));
        EXPECT_EQ(parsed.size(), 1);
        EXPECT_EQ(parsed.typeAt(0), c.type);
        EXPECT_EQ(parsed.toString(), built.toString());
    }
}

TEST(ArgListTest, TwoElementExampleHasOffsetsZeroAndFive)
{
    ArgList args;
    args.appendInt32(5);
    args.appendString(QStringLiteral("ab"));
    // The Int32 takes a tag and four bytes, offsets 0 to 4. The String starts at 5 with its tag, a
    // length of 2 and two characters, which makes 5 + 7 = 12 bytes.
    const QByteArray expected = hex("06 05 00 00 00 1a 02 00 00 00 61 62");
    EXPECT_EQ(args.toByteArray(), expected);

    ArgList parsed;
    ASSERT_TRUE(ArgList::fromByteArray(expected, &parsed));
    ASSERT_EQ(parsed.size(), 2);
    // Removing the first element removes exactly the bytes 0..4, so the second element started at 5.
    ASSERT_TRUE(parsed.removeAt(0));
    EXPECT_EQ(parsed.toByteArray(), expected.mid(5));
    QString text;
    EXPECT_TRUE(parsed.getString(0, &text));
    EXPECT_EQ(text, QStringLiteral("ab"));
}

// Sends values, many of them the limits of their type, through appending, serialising, parsing and
// reading. The getters work on the parsed list, not on the one that was built. Their indexes
// follow the order of the appends, 0 for the Bool to 15 for the Size, so an element put in the
// middle means renumbering those behind it.
TEST(ArgListTest, ValuesRoundTripThroughTheGetters)
{
    const QList<qint64> int64s = {std::numeric_limits<qint64>::min(), -1, 0, std::numeric_limits<qint64>::max()};
    const QList<qint16> int16s = {std::numeric_limits<qint16>::min(), 7, std::numeric_limits<qint16>::max()};
    const QList<qint8> int8s = {-128, 0, 127};
    // The empty string in the middle shows whether a zero length upsets the string behind it. The
    // last string has a character outside the basic plane, two UTF-16 units that become four bytes
    // of UTF-8.
    const QStringList strings = {QStringLiteral("x"), QString(), QStringLiteral("\U0001F600 \u00e9")};
    // The explicit length matters: without it the array would end at the leading zero byte and be
    // empty.
    const QByteArray bytes("\x00\x01\xff", 3);
    ArgList nested;
    nested.appendInt32(9);

    ArgList source;
    source.appendBool(true);
    source.appendInt8(-128);
    source.appendInt16(-32768);
    source.appendUInt16(65535);
    source.appendInt32(std::numeric_limits<qint32>::min());
    source.appendUInt32(4294967295u);
    source.appendInt64(std::numeric_limits<qint64>::min());
    source.appendDouble(-0.1);
    source.appendInt8List(int8s);
    source.appendInt16List(int16s);
    source.appendInt64List(int64s);
    source.appendArgList(nested);
    source.appendByteArray(bytes);
    source.appendString(QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442"));
    source.appendStringList(strings);
    source.appendSize(QSize(3, 4));

    ArgList args;
    ASSERT_TRUE(ArgList::fromByteArray(source.toByteArray(), &args));
    ASSERT_EQ(args.size(), 16);

    bool b = false;
    qint8 i8 = 0;
    qint16 i16 = 0;
    quint16 u16 = 0;
    qint32 i32 = 0;
    quint32 u32 = 0;
    qint64 i64 = 0;
    double d = 0;
    QList<qint8> l8;
    QList<qint16> l16;
    QList<qint64> l64;
    ArgList n;
    QByteArray ba;
    QString s;
    QStringList sl;
    QSize size;
    ASSERT_TRUE(args.getBool(0, &b));
    ASSERT_TRUE(args.getInt8(1, &i8));
    ASSERT_TRUE(args.getInt16(2, &i16));
    ASSERT_TRUE(args.getUInt16(3, &u16));
    ASSERT_TRUE(args.getInt32(4, &i32));
    ASSERT_TRUE(args.getUInt32(5, &u32));
    ASSERT_TRUE(args.getInt64(6, &i64));
    ASSERT_TRUE(args.getDouble(7, &d));
    ASSERT_TRUE(args.getInt8List(8, &l8));
    ASSERT_TRUE(args.getInt16List(9, &l16));
    ASSERT_TRUE(args.getInt64List(10, &l64));
    ASSERT_TRUE(args.getArgList(11, &n));
    ASSERT_TRUE(args.getByteArray(12, &ba));
    ASSERT_TRUE(args.getString(13, &s));
    ASSERT_TRUE(args.getStringList(14, &sl));
    ASSERT_TRUE(args.getSize(15, &size));
    EXPECT_TRUE(b);
    EXPECT_EQ(i8, -128);
    EXPECT_EQ(i16, -32768);
    EXPECT_EQ(u16, 65535);
    EXPECT_EQ(i32, std::numeric_limits<qint32>::min());
    EXPECT_EQ(u32, 4294967295u);
    EXPECT_EQ(i64, std::numeric_limits<qint64>::min());
    // -0.1 has no exact binary form, but its eight bytes travel unchanged, so an exact comparison
    // is right here.
    EXPECT_EQ(d, -0.1);
    EXPECT_EQ(l8, int8s);
    EXPECT_EQ(l16, int16s);
    EXPECT_EQ(l64, int64s);
    EXPECT_EQ(n.toByteArray(), nested.toByteArray());
    EXPECT_EQ(n.size(), 1);
    EXPECT_EQ(ba, bytes);
    EXPECT_EQ(s, QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442"));
    EXPECT_EQ(sl, strings);
    EXPECT_EQ(size, QSize(3, 4));
}

// Equality cannot check the first two values: NaN differs from itself, and -0.0 equals 0.0. Hence
// isnan and signbit. The variables start at 0, 1 and 0, values that would fail the checks below,
// so a getter that reports success without writing is noticed.
TEST(ArgListTest, DoubleKeepsItsExactBits)
{
    ArgList args;
    args.appendDouble(std::numeric_limits<double>::quiet_NaN());
    args.appendDouble(-0.0);
    args.appendDouble(std::numeric_limits<double>::denorm_min());
    double nan = 0;
    double negativeZero = 1;
    double denormal = 0;
    ASSERT_TRUE(args.getDouble(0, &nan) && args.getDouble(1, &negativeZero) && args.getDouble(2, &denormal));
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_TRUE(std::signbit(negativeZero));
    EXPECT_EQ(denormal, std::numeric_limits<double>::denorm_min());
}

// One element of every type the getters read; each getter must succeed only on its own element.
TEST(ArgListTest, GettersNeverConvertBetweenTypes)
{
    // The numeric elements hold 1 and the string holds "1", values that would convert easily
    // between types, so a getter that converted would succeed where it must fail.
    ArgList head;
    head.appendBool(true);
    head.appendInt8(1);
    head.appendInt16(1);
    head.appendUInt16(1);
    head.appendInt32(1);
    head.appendUInt32(1);
    head.appendInt64(1);
    head.appendDouble(1);
    head.appendInt8List({1});
    head.appendInt16List({1});
    // No appender writes a UInt16 list, so that element comes as raw bytes.
    const QByteArray uint16List = hex("0f 01 00 00 00 01 00");
    ArgList tail;
    tail.appendInt64List({1});
    tail.appendArgList(ArgList());
    tail.appendByteArray("1");
    tail.appendString(QStringLiteral("1"));
    tail.appendStringList({QStringLiteral("1")});
    tail.appendSize(QSize(1, 1));
    ArgList all;
    // An encoded list has no header or total count, so three buffers joined together form a valid
    // buffer themselves: 10 elements, then the raw one, then 6.
    ASSERT_TRUE(ArgList::fromByteArray(head.toByteArray() + uint16List + tail.toByteArray(), &all));
    ASSERT_EQ(all.size(), 17);

    // A getter's position here is the index of the element it must read. A new type therefore
    // needs its element and its getter at the same place in both sequences, or the g == i test
    // below no longer holds.
    const std::function<bool(qsizetype)> getters[] = {
        [&](qsizetype i) { bool v = false; return all.getBool(i, &v); },
        [&](qsizetype i) { qint8 v = 0; return all.getInt8(i, &v); },
        [&](qsizetype i) { qint16 v = 0; return all.getInt16(i, &v); },
        [&](qsizetype i) { quint16 v = 0; return all.getUInt16(i, &v); },
        [&](qsizetype i) { qint32 v = 0; return all.getInt32(i, &v); },
        [&](qsizetype i) { quint32 v = 0; return all.getUInt32(i, &v); },
        [&](qsizetype i) { qint64 v = 0; return all.getInt64(i, &v); },
        [&](qsizetype i) { double v = 0; return all.getDouble(i, &v); },
        [&](qsizetype i) { QList<qint8> v; return all.getInt8List(i, &v); },
        [&](qsizetype i) { QList<qint16> v; return all.getInt16List(i, &v); },
        [&](qsizetype i) { QList<quint16> v; return all.getUInt16List(i, &v); },
        [&](qsizetype i) { QList<qint64> v; return all.getInt64List(i, &v); },
        [&](qsizetype i) { ArgList v; return all.getArgList(i, &v); },
        [&](qsizetype i) { QByteArray v; return all.getByteArray(i, &v); },
        [&](qsizetype i) { QString v; return all.getString(i, &v); },
        [&](qsizetype i) { QStringList v; return all.getStringList(i, &v); },
        [&](qsizetype i) { QSize v; return all.getSize(i, &v); },
    };
    for (qsizetype g = 0; g < qsizetype(std::size(getters)); ++g) {
        // The index runs from -1 to size(), one step outside the list at both ends. The getters
        // are numbered 0 to 16, so at -1 and 17 the expected answer is false for all of them.
        for (qsizetype i = -1; i <= all.size(); ++i)
            EXPECT_EQ(getters[g](i), g == i) << "getter " << g << " index " << i;
    }
}

// Covers both reasons to fail, a wrong type and an index outside the list. The results start at
// values that a careless getter would disturb: 77 is not the stored 5, the flag is true rather
// than the default false, and the string list is not empty.
TEST(ArgListTest, FailingGetterLeavesTheResultUntouched)
{
    ArgList args;
    args.appendInt64(5);
    qint32 i32 = 77;
    EXPECT_FALSE(args.getInt32(0, &i32));
    EXPECT_EQ(i32, 77);
    bool b = true;
    EXPECT_FALSE(args.getBool(-1, &b));
    EXPECT_FALSE(args.getBool(1, &b));
    EXPECT_TRUE(b);
    QStringList list = {QStringLiteral("kept")};
    EXPECT_FALSE(args.getStringList(0, &list));
    EXPECT_EQ(list, QStringList{QStringLiteral("kept")});
}

TEST(ArgListTest, AnyNonzeroBoolByteReadsAsTrue)
{
    ArgList args;
    // The payload byte 02 passes parsing. The two flags below start as the opposite of what they
    // must become, so neither check can pass on an untouched variable.
    ASSERT_TRUE(ArgList::fromByteArray(hex("01 02 01 00"), &args));
    bool first = false;
    bool second = true;
    ASSERT_TRUE(args.getBool(0, &first));
    ASSERT_TRUE(args.getBool(1, &second));
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
}

TEST(ArgListTest, StringListGetterReplacesTheResult)
{
    ArgList args;
    // Element 0 is a string list with count -1, which has no strings behind it and reads as empty.
    // Element 1 holds the one string "z", byte 7a. The target has entries before both reads, and
    // these would remain if the getter appended instead of replacing.
    ASSERT_TRUE(ArgList::fromByteArray(hex("1b ff ff ff ff 1b 01 00 00 00 01 00 00 00 7a"), &args));
    QStringList list = {QStringLiteral("old"), QStringLiteral("values")};
    ASSERT_TRUE(args.getStringList(0, &list));
    EXPECT_TRUE(list.isEmpty());
    list = {QStringLiteral("old")};
    ASSERT_TRUE(args.getStringList(1, &list));
    EXPECT_EQ(list, QStringList{QStringLiteral("z")});
}

TEST(ArgListTest, InvalidUtf8DecodesWithReplacementCharacters)
{
    ArgList args;
    // The byte ff cannot occur in UTF-8. The parse accepts it all the same, since the length of 3
    // fits the data; the replacement happens when the getter decodes the text.
    ASSERT_TRUE(ArgList::fromByteArray(hex("1a 03 00 00 00 61 ff 62"), &args));
    QString text;
    ASSERT_TRUE(args.getString(0, &text));
    EXPECT_EQ(text, QStringLiteral("a\ufffdb"));
}

// The appender encodes straight into the buffer; it must give exactly the bytes of QString::toUtf8, lone
// surrogates included.
TEST(ArgListTest, StringBytesMatchToUtf8)
{
    // The euro sign takes three bytes in UTF-8, so this text has 70000 * 3 + 3 = 210003 bytes,
    // enough to need the third byte of the length.
    const QString longText = QString(70000, QChar(0x20AC)) + QStringLiteral("end");
    // The surrogate entries cover a high half alone, a low half alone, a high half at the end, two
    // halves parted by a letter, and a stray high half in front of a proper pair. 7F, 80, 7FF, 800
    // and FFFF lie at the borders between one, two and three bytes of UTF-8.
    const QString texts[] = {
        QStringLiteral("plain"),
        QStringLiteral("\U0001F600\u00e9\u4e2d"),
        QString(QChar(0xD800)),
        QString(QChar(0xDC00)) + QStringLiteral("x"),
        QStringLiteral("a") + QChar(0xD83D),
        QString(QChar(0xD83D)) + QStringLiteral("x") + QChar(0xDE00),
        QString(QChar(0xD83D)) + QChar(0xD83D) + QChar(0xDE00) + QChar(0x7F) + QChar(0x80) + QChar(0x7FF)
            + QChar(0x800) + QChar(0xFFFF),
        QString(QChar(0)),
        longText,
        // ASCII runs around the four units the size counts at once, broken at each place in them.
        QStringLiteral("abc\u00e9defgh"),
        QStringLiteral("abcdefg\u00e9"),
        QStringLiteral("abcdefg\u007f"),
        QStringLiteral("abcd") + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral("efgh"),
        QStringLiteral("abc") + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral("defgh"),
        QStringLiteral("abcdefgh") + QChar(0xD800),
        QString(1000003, QLatin1Char('a')),
    };
    for (const QString &text : texts) {
        ArgList args;
        args.appendString(text);
        args.appendStringList({text, text});
        const QByteArray utf8 = text.toUtf8();
        QByteArray length(4, Qt::Uninitialized);
        qToLittleEndian<qint32>(qint32(utf8.size()), length.data());
        // The String is tag 1a, its length and the text. The StringList is tag 1b, a count of 2
        // and two strings, which have their own lengths but no tags. Both elements are checked at
        // once, so a wrong length in the first also shows as a shift of the second.
        const QByteArray expected = QByteArray(1, '\x1a') + length + utf8 + QByteArray(1, '\x1b')
                                    + hex("02 00 00 00") + length + utf8 + length + utf8;
        EXPECT_EQ(args.toByteArray(), expected) << text.left(10).toStdString();
        // The size is known without encoding.
        EXPECT_EQ(ArgList::stringElementSize(text), 5 + utf8.size()) << text.left(10).toStdString();
    }
}

// A buffer as hex text and whether parsing must accept it; why names the row in the output of a
// failed check.
struct ParseCase
{
    const char *bytes;
    bool valid;
    const char *why;
};

// A valid buffer is a run of whole elements with nothing left over, the empty run included. A
// count of -1 is accepted for a StringList, while the Int8 list row with -1 must be refused. Rows
// with 7fffffff claim far more than the buffer holds, so a count has to be checked against the
// bytes left. The test of parsing in pieces uses these rows too and cuts them at each length, so a
// new row is covered there as well.
const ParseCase kParseCases[] = {
    {"", true, "empty buffer"},
    {"06 05 00 00", false, "short payload"},
    {"06 05 00 00 00 00", false, "one byte too many"},
    {"17 00 00 00 00", false, "BitArray has no layout"},
    {"19 00 00 00 00", false, "ByteArrayList has no layout"},
    {"1d 00 00 00 00 00 00 00 00", false, "PointF has no layout"},
    {"1f 00 00 00 00 00 00 00 00", false, "SizeF has no layout"},
    {"20 00", false, "Line has no layout"},
    {"21 00", false, "LineF has no layout"},
    {"23 00", false, "RectF has no layout"},
    {"00", false, "Invalid tag"},
    {"24 00", false, "tag 36"},
    {"80 00", false, "tag 0x80"},
    {"ff", false, "tag -1"},
    {"1b ff ff ff ff", true, "string list with count -1"},
    {"1b 00 00 00 00", true, "empty string list"},
    {"1b 01 00 00 00 ff ff ff ff", false, "negative string length in a string list"},
    {"1b 02 00 00 00 00 00 00 00", false, "string list missing its second string"},
    {"1b ff ff ff 7f", false, "string list count far beyond the data"},
    {"1b 00 00", false, "string list count cut short"},
    {"18 fb ff ff ff", false, "negative byte array length"},
    {"18 02 00 00 00 61", false, "byte array cut short"},
    {"18 00 00", false, "byte array length cut short"},
    {"1a ff ff ff 7f", false, "string length far beyond the data"},
    {"0c ff ff ff ff", false, "negative Int8 list count"},
    {"12 ff ff ff 7f 00", false, "Int64 list count far beyond the data"},
    {"15 ff ff ff 7f", false, "Double list count far beyond the data"},
    {"16 02 00 00 00 00 00", false, "nested list with invalid inner bytes"},
    {"16 05 00 00 00 06 05 00 00", false, "nested list longer than the data"},
    {"16 ff ff ff ff", false, "negative nested length"},
    {"16 00 00 00 00", true, "empty nested list"},
    {"16 02 00 00 00 01 01 06 01 00 00 00", true, "nested list followed by another element"},
    {"03 ff 09 01 02 03 04 05 06 07 08 0a 00 00 80 3f", true, "UInt8, UInt64 and Float"},
    {"0d 01 00 00 00 ff 10 01 00 00 00 01 00 00 00 11 00 00 00 00", true, "UInt8, Int32 and UInt32 lists"},
    {"13 01 00 00 00 01 00 00 00 00 00 00 00 14 01 00 00 00 00 00 80 3f", true, "UInt64 and Float lists"},
    {"1c 01 00 00 00 02 00 00 00 22 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00", true, "Point and Rect"},
    {"22 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00", false, "Rect cut short"},
};

TEST(ArgListTest, FromByteArrayAcceptsExactlyTheValidBuffers)
{
    for (const ParseCase &c : kParseCases) {
        SCOPED_TRACE(c.why);
        ArgList target;
        // The target starts with an element so that both outcomes can be seen: acceptance must
        // replace it and refusal must keep it. With an empty target, a refusal that cleared the
        // list would go unnoticed.
        target.appendInt32(42);
        const QByteArray before = target.toByteArray();
        const QByteArray bytes = hex(c.bytes);
        // The parse has to run before the elementCount check, which takes its expected count for a
        // valid buffer from target.size().
        EXPECT_EQ(ArgList::fromByteArray(bytes, &target), c.valid);
        // The allocation-free check agrees on every buffer.
        EXPECT_EQ(ArgList::elementCount(bytes), c.valid ? target.size() : -1);
        if (c.valid) {
            EXPECT_EQ(target.toByteArray(), bytes);
        } else {
            EXPECT_EQ(target.toByteArray(), before);
            EXPECT_EQ(target.size(), 1);
        }
    }
}

TEST(ArgListTest, EveryTagWithoutLayoutIsRejectedWhateverFollows)
{
    // The tail lengths run from no payload at all to 16 bytes, the size of a Rect's payload, so a
    // tag let through for one particular length of data would be caught.
    for (int tag : {0, 23, 25, 29, 31, 32, 33, 35, 36, 0x80}) {
        for (int tail = 0; tail <= 16; ++tail) {
            ArgList target;
            EXPECT_FALSE(ArgList::fromByteArray(QByteArray(1, char(tag)) + QByteArray(tail, '\0'), &target))
                << tag << " " << tail;
        }
    }
}

TEST(ArgListTest, ParsingSharesTheReceivedBytes)
{
    const QByteArray bytes = hex("06 05 00 00 00 1a 02 00 00 00 61 62");
    ArgList args;
    ASSERT_TRUE(ArgList::fromByteArray(bytes, &args));
    // Equal pointers show that the list shares the received QByteArray instead of copying its
    // bytes. constData is used because data() on a non-const shared array would detach it and give
    // another address.
    EXPECT_EQ(args.toByteArray().constData(), bytes.constData());

    // Copies are values: changing one leaves the other alone.
    ArgList copy = args;
    // The copy still shares its bytes with args and with the received array at this point, so the
    // append has to detach before it writes; the checks on args would show it if it did not.
    copy.appendBool(true);
    EXPECT_EQ(args.size(), 2);
    EXPECT_EQ(args.toByteArray(), bytes);
    EXPECT_EQ(copy.size(), 3);
}

TEST(ArgListTest, ByteArrayViewPointsIntoTheBuffer)
{
    const QByteArray bytes = hex("18 02 00 00 00 61 62 01 01");
    ArgList args;
    ASSERT_TRUE(ArgList::fromByteArray(bytes, &args));
    QByteArrayView view;
    ASSERT_TRUE(args.getByteArrayView(0, &view));
    EXPECT_EQ(view, "ab");
    // A tag and a length take 5 bytes, so the content begins at offset 5. The view points there
    // without a copy and is thus usable just as long as the buffer stays alive and unchanged.
    EXPECT_EQ(view.data(), bytes.constData() + 5);
    EXPECT_FALSE(args.getByteArrayView(1, &view)); // a Bool
    EXPECT_FALSE(args.getByteArrayView(2, &view));
    // Both refusals, one for the type and one for the index past the end, must leave the view as
    // the first call set it.
    EXPECT_EQ(view, "ab");
}

// Builds N nested lists around an empty innermost one, written front to back in one pass.
QByteArray nestedBytes(int levels)
{
    // A level is 5 bytes, a tag and the length of everything behind it. Three levels get the
    // lengths 10, 5 and 0, 15 bytes in total. Since the lengths are known beforehand, 200000
    // levels need one array of 1000000 bytes and no repeated copying of inner lists.
    QByteArray bytes(5 * levels, Qt::Uninitialized);
    for (int i = 0; i < levels; ++i) {
        bytes[5 * i] = '\x16';
        qToLittleEndian<qint32>(5 * (levels - 1 - i), bytes.data() + 5 * i + 1);
    }
    return bytes;
}

TEST(ArgListTest, NestingDepthIsBounded)
{
    ArgList args;
    // The outermost list plus 64 levels of nested lists below it.
    EXPECT_TRUE(ArgList::fromByteArray(nestedBytes(ArgList::MaxNestingDepth), &args));
    EXPECT_FALSE(ArgList::fromByteArray(nestedBytes(ArgList::MaxNestingDepth + 1), &args));
    // A walk that recursed through this many levels could exhaust the stack, so the refusal has to
    // come from the depth limit and not from reaching the innermost list.
    EXPECT_FALSE(ArgList::fromByteArray(nestedBytes(200000), &args));
    // The count is of outermost elements alone, so 64 levels still give 1. One level more gives
    // -1, which shows that the check without a target applies the same limit as the parse.
    EXPECT_EQ(ArgList::elementCount(nestedBytes(ArgList::MaxNestingDepth)), 1);
    EXPECT_EQ(ArgList::elementCount(nestedBytes(ArgList::MaxNestingDepth + 1)), -1);
}

TEST(ArgListTest, NestedListsAreValidatedAtEveryLevel)
{
    // Two levels down, the innermost bytes are cut short.
    ArgList args;
    // Both nested lists are whole here: 5 header bytes and a complete Int32 of 5 fill the outer
    // length of 10. What makes the buffer invalid is the lone tag 06 behind them at the top level.
    EXPECT_FALSE(ArgList::fromByteArray(hex("16 0a 00 00 00 16 05 00 00 00 06 05 00 00 00 06"), &args));
    // The lengths fit each other, 9 = 5 + 4, and also fit the buffer. The error shows only on
    // entering the innermost list, where the Int32 has three payload bytes instead of four.
    EXPECT_FALSE(ArgList::fromByteArray(hex("16 09 00 00 00 16 04 00 00 00 06 05 00 00"), &args));
    EXPECT_TRUE(ArgList::fromByteArray(hex("16 0a 00 00 00 16 05 00 00 00 06 05 00 00 00"), &args));
}

TEST(ArgListTest, RemoveAtShiftsTheLaterOffsets)
{
    ArgList args;
    ASSERT_TRUE(ArgList::fromByteArray(hex("06 05 00 00 00 01 01"), &args));
    ASSERT_TRUE(args.removeAt(0));
    EXPECT_EQ(args.toByteArray(), hex("01 01"));
    bool b = false;
    EXPECT_TRUE(args.getBool(0, &b));
    EXPECT_TRUE(b);

    ArgList three;
    three.appendString(QStringLiteral("first"));
    three.appendInt16(2);
    three.appendInt64(3);
    // The String takes 1 + 4 + 5 = 10 bytes and the Int16 takes 3, so the Int64 moves from offset
    // 13 to 10 and from index 2 to 1. The String in front must stay where it is.
    ASSERT_TRUE(three.removeAt(1));
    qint64 last = 0;
    QString first;
    EXPECT_TRUE(three.getInt64(1, &last));
    EXPECT_TRUE(three.getString(0, &first));
    EXPECT_EQ(last, 3);
    EXPECT_EQ(first, QStringLiteral("first"));
    EXPECT_FALSE(three.removeAt(2));
    EXPECT_FALSE(three.removeAt(-1));
    ASSERT_TRUE(three.removeLast());
    EXPECT_EQ(three.size(), 1);
    // Appending after a removal continues at the right offset.
    three.appendBool(false);
    // b is still true from the first part of the test, so the false checked next must come from
    // the element just appended.
    EXPECT_TRUE(three.getBool(1, &b));
    EXPECT_FALSE(b);

    ArgList empty;
    EXPECT_FALSE(empty.removeLast());
    three.clear();
    EXPECT_EQ(three.size(), 0);
    EXPECT_TRUE(three.toByteArray().isEmpty());
}

TEST(ArgListTest, AppendingAListToItself)
{
    ArgList args;
    args.appendInt8(1);
    // Source and destination are the same list, so the nested bytes must be those from before the
    // append: length 2 for 02 01, without the tag and length being written at that moment.
    args.appendArgList(args);
    EXPECT_EQ(args.toByteArray(), hex("02 01 16 02 00 00 00 02 01"));
}

// The in-place form of appendByteArray(list.toByteArray()) for a list of one element of each type: the same bytes,
// one more element behind those already there, and the value readable through the nested list.
TEST(ArgListTest, SingleElementListIsTheByteArrayOfThatList)
{
    const QString text = QStringLiteral("ab\u00e9");
    const QStringList texts{QStringLiteral("a"), QString()};
    const QList<qint64> numbers{258, -1};
    const QByteArray bytes("a\xff", 2);
    // append is used twice per row: on an empty list, whose bytes serve as the reference, and as
    // the callback that writes into the outer list. The lambdas that capture by reference rely on
    // the locals above outliving the table.
    const struct
    {
        const char *name;
        std::function<void(ArgList &)> append;
    } cases[] = {
        {"bool", [](ArgList &a) { a.appendBool(true); }},
        {"int8", [](ArgList &a) { a.appendInt8(-2); }},
        {"int32", [](ArgList &a) { a.appendInt32(5); }},
        {"int64", [](ArgList &a) { a.appendInt64(-2); }},
        {"int64 list", [&](ArgList &a) { a.appendInt64List(numbers); }},
        {"byte array", [&](ArgList &a) { a.appendByteArray(bytes); }},
        {"string", [&](ArgList &a) { a.appendString(text); }},
        {"string list", [&](ArgList &a) { a.appendStringList(texts); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ArgList single;
        c.append(single);
        ArgList expected;
        // The Int16 in front makes the in-place list begin at offset 3 instead of 0. A length or
        // position measured from the start of the buffer, rather than from the start of the inner
        // list, would then give different bytes.
        expected.appendInt16(7);
        expected.appendByteArray(single.toByteArray());

        ArgList args;
        args.appendInt16(7);
        args.appendByteArrayOfList(c.append);
        EXPECT_EQ(args.toByteArray(), expected.toByteArray());
        ASSERT_EQ(args.size(), 2);
        QByteArray nested;
        ASSERT_TRUE(args.getByteArray(1, &nested));
        EXPECT_EQ(nested, single.toByteArray());
        // The list goes on after it.
        args.appendBool(false);
        bool flag = true;
        EXPECT_TRUE(args.getBool(2, &flag));
        EXPECT_FALSE(flag);
    }
}

TEST(ArgListTest, ByteArrayOfAListWrittenInPlace)
{
    ArgList args;
    args.appendInt8(1);
    args.appendByteArrayOfList([](ArgList &list) {
        list.appendInt16(-2);
        list.appendString(QStringLiteral("ab"));
    });
    args.appendByteArrayOfList([](ArgList &) {});
    args.appendBool(true);
    // The first inner list is 3 bytes of Int16 and 7 of String, hence the length 0a. The callback
    // that appends nothing still leaves a ByteArray element of length 0. The outer list counts 4
    // elements, the Int8, two byte arrays and the Bool; the two values written inside are not
    // among them.
    EXPECT_EQ(args.toByteArray(), hex("02 01 18 0a 00 00 00 04 fe ff 1a 02 00 00 00 61 62 18 00 00 00 00 01 01"));
    EXPECT_EQ(args.size(), 4);
    QByteArray nested;
    ASSERT_TRUE(args.getByteArray(1, &nested));
    // The content of the byte array is a complete encoded list, so it can be counted or parsed
    // without further unwrapping.
    EXPECT_EQ(ArgList::elementCount(nested), 2);
}

// The element bound of received bytes counts every element, nested lists' own included, but not the strings of a
// string list (one element); the walk that counts them still refuses what fromByteArray refuses.
TEST(ArgListTest, ElementBoundCountsNestedElements)
{
    // A nested list of two flags counts 3, one for the list and two for the flags, so it passes at
    // a bound of 3 and fails at 2. The last row has a bound far above its single element, so its
    // refusal must come from the missing payload byte.
    const struct
    {
        const char *name;
        const char *bytes;
        qsizetype maxElementCount;
        bool accepted;
    } cases[] = {
        {"three flags, bound three", "01 01 01 00 01 01", 3, true},
        {"three flags, bound two", "01 01 01 00 01 01", 2, false},
        {"a list of two flags, bound three", "16 04 00 00 00 01 01 01 00", 3, true},
        {"a list of two flags, bound two", "16 04 00 00 00 01 01 01 00", 2, false},
        {"a string list of two, bound one", "1b 02 00 00 00 01 00 00 00 61 00 00 00 00", 1, true},
        {"nothing, bound zero", "", 0, true},
        {"cut element, large bound", "06 05 00 00", 100, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ArgList args;
        // An Int8 of 9 encodes as 02 09, the bytes expected below when the buffer is refused.
        args.appendInt8(9);
        EXPECT_EQ(ArgList::fromByteArray(hex(c.bytes), &args, c.maxElementCount), c.accepted);
        // A refused buffer leaves the target as it was.
        EXPECT_EQ(args.toByteArray(), c.accepted ? hex(c.bytes) : hex("02 09"));
    }
}

// Bytes walked a piece at a time as they come are judged as the whole is: at every cut, what the pieces refuse the
// whole refuses too, and what they let through the finish decides as fromByteArray does. Too many elements are
// refused on the piece that completes one too many, whatever follows.
TEST(ArgListTest, CountedParseInPiecesAgreesWithTheWhole)
{
    // One buffer with the bound it is parsed under. The struct owns its bytes and text, since the
    // rows are put together at run time from the parse table and from extra cases.
    struct Case {
        QByteArray bytes;
        qsizetype maxElementCount;
        std::string why;
    };
    QList<Case> cases;
    // The bound of 1000 is far above what these rows contain, so their layout alone decides. In
    // the three cases added below the layout is sound and the bound decides: two flags, a list and
    // its two flags make 4, refused at 3 and accepted at 4.
    for (const ParseCase &c : kParseCases)
        cases.append({hex(c.bytes), 1000, c.why});
    cases.append({hex("01 01 01 00 01 01"), 2, "three flags, bound two"});
    cases.append({hex("01 01 16 04 00 00 00 01 01 01 00"), 3, "a nested list past the bound"});
    cases.append({hex("01 01 16 04 00 00 00 01 01 01 00"), 4, "a nested list at the bound"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ArgList whole;
        const bool isValid = ArgList::fromByteArray(c.bytes, &whole, c.maxElementCount);
        // Every prefix in turn, and each prefix alone.
        ArgList::CountedParse growing(c.maxElementCount);
        bool isGrowingRefused = false;
        // Two walkers see the same prefixes. growing is carried from cut to cut, as when data
        // keeps arriving, and so must resume properly; once is new at each cut and sees a single
        // prefix. The range includes 0, where nothing has arrived, and the full size.
        for (qsizetype cut = 0; cut <= c.bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            // The flag stays set after a refusal, and the short circuit keeps walkArrived from
            // being called again on a walker that has refused.
            isGrowingRefused = isGrowingRefused || !growing.walkArrived(QByteArrayView(c.bytes).first(cut));
            ArgList::CountedParse once(c.maxElementCount);
            // A refusal of a prefix is final, so it is correct only if the whole buffer is
            // invalid. An element merely cut off by the prefix is no reason to refuse, since its
            // remaining bytes may still come.
            if (!once.walkArrived(QByteArrayView(c.bytes).first(cut))) {
                EXPECT_FALSE(isValid);
                continue;
            }
            ArgList parsed;
            // finish is handed the whole buffer, not the prefix walked before, and has to settle
            // what the walk left open. When it refuses, the target must stay empty.
            EXPECT_EQ(once.finish(c.bytes, &parsed), isValid);
            EXPECT_EQ(parsed.size(), isValid ? whole.size() : 0);
        }
        EXPECT_FALSE(isValid && isGrowingRefused);
        ArgList parsed;
        if (!isGrowingRefused)
            EXPECT_EQ(growing.finish(c.bytes, &parsed), isValid);
    }
    // The loop above is content with a refusal from either the walk or the finish. Here three
    // flags against a bound of 2 must be refused by the walk itself, without finish being called.
    ArgList::CountedParse flags(2);
    EXPECT_FALSE(flags.walkArrived(hex("01 01 01 00 01 01")));
}

// Elements are found by walking from the last one looked up: every order of lookups, from copies and from threads
// reading one list at once, finds the same values, and changes to the list leave no stale position behind.
TEST(ArgListTest, LookupsInAnyOrderFindTheirElements)
{
    constexpr int kCount = 400;
    ArgList built;
    for (int i = 0; i < kCount; ++i) {
        // Four types take turns so that the elements differ in size, and the strings vary in
        // length too, with i % 7 letters before the number. An offset can therefore not be worked
        // out from the index. The flags alternate: true at 3, false at 7, true at 11.
        switch (i % 4) {
        case 0: built.appendInt64(i); break;
        case 1: built.appendString(QString(i % 7, QLatin1Char('s')) + QString::number(i)); break;
        case 2: built.appendStringList({QString::number(i), QString()}); break;
        default: built.appendBool(i % 8 == 3); break;
        }
    }
    ArgList args;
    ASSERT_TRUE(ArgList::fromByteArray(built.toByteArray(), &args));
    ASSERT_EQ(args.size(), kCount);
    // Repeats the formulas of the loop above to tell what belongs at index i, so the two have to
    // be changed together. It fits lists whose positions are unchanged; after the removal further
    // down it would look for the wrong types.
    const auto matches = [](const ArgList &list, int i) {
        qint64 number = -1;
        QString text;
        QStringList texts;
        bool flag = false;
        switch (i % 4) {
        case 0: return list.getInt64(i, &number) && number == i;
        case 1: return list.getString(i, &text) && text == QString(i % 7, QLatin1Char('s')) + QString::number(i);
        case 2: return list.getStringList(i, &texts) && texts == QStringList{QString::number(i), QString()};
        default: return list.getBool(i, &flag) && flag == (i % 8 == 3);
        }
    };
    // Forwards, backwards and scattered. 37 and 400 have no common factor, so the third order
    // visits each index once, in leaps: 0, 37, 74 and so on to 370, then 7.
    QList<int> orders[3];
    for (int i = 0; i < kCount; ++i) {
        orders[0].append(i);
        orders[1].prepend(i);
        orders[2].append((i * 37) % kCount);
    }
    for (const QList<int> &order : orders) {
        // The copy is read from the opposite end in step with args. If the two lists disturbed
        // each other's remembered position, these interleaved lookups would return wrong elements.
        const ArgList copy = args;
        for (int i : order) {
            ASSERT_TRUE(matches(args, i)) << i;
            ASSERT_TRUE(matches(copy, kCount - 1 - i)) << kCount - 1 - i;
        }
    }
    // Both threads read the same list with no lock around it, one forwards and one backwards. Each
    // writes its result to its own slot, and the slots are read after both joins, so the test
    // itself adds no race.
    bool allFound[2] = {false, false};
    std::thread readers[2];
    for (int t = 0; t < 2; ++t) {
        // t is captured by value because the loop goes on changing it while the thread may not
        // have read it yet.
        readers[t] = std::thread([&, t] {
            bool ok = true;
            for (int round = 0; round < 20; ++round)
                for (int i : orders[t])
                    ok = ok && matches(args, i);
            allFound[t] = ok;
        });
    }
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_TRUE(allFound[0] && allFound[1]);

    // A removal before the last lookup moves the later elements forward.
    ASSERT_TRUE(matches(args, 300));
    ASSERT_TRUE(args.removeAt(100));
    EXPECT_EQ(args.size(), kCount - 1);
    EXPECT_EQ(args.typeAt(99), ArgValueType::Bool);
    EXPECT_EQ(args.typeAt(100), ArgValueType::String); // the former 101
    qint64 number = 0;
    EXPECT_TRUE(args.getInt64(299, &number)); // the former 300
    EXPECT_EQ(number, 300);

    // A moved-from list is empty, not a count without bytes.
    const ArgList moved = std::move(args);
    EXPECT_EQ(moved.size(), kCount - 1);
    EXPECT_EQ(args.size(), 0); // NOLINT(bugprone-use-after-move)
    // The null pointer is acceptable because index 0 is outside an empty list: the getter has to
    // refuse before it writes a result.
    EXPECT_FALSE(args.getBool(0, nullptr));
}

// While a list is written in place its elements are the outer list's for a while; a lookup among them then must not
// leave a position behind that the finished list no longer has.
TEST(ArgListTest, LookupWhileAListIsWrittenInPlace)
{
    ArgList args;
    args.appendInt8(1);
    args.appendByteArrayOfList([](ArgList &list) {
        list.appendInt16(-2);
        list.appendBool(true);
        // During the callback the new elements are numbered on from the outer list, at 2 and 3.
        // Once it returns, they become the content of the single ByteArray at index 1.
        EXPECT_EQ(list.typeAt(2), ArgValueType::Int16);
        EXPECT_EQ(list.typeAt(3), ArgValueType::Bool);
    });
    args.appendBool(false);
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args.typeAt(1), ArgValueType::ByteArray);
    bool flag = true;
    // Index 2 was the Int16 inside the callback and is now the Bool appended afterwards. A
    // position kept from the earlier lookup would lead into the middle of the byte array.
    EXPECT_TRUE(args.getBool(2, &flag));
    EXPECT_FALSE(flag);
}

// A buffer as hex text and the exact text that toString must give for it.
struct TextCase
{
    const char *bytes;
    const char *text;
};

// The rows fix the printing rules. Seven numbers are printed in full, and eight are cut to the
// first three and the last three. Bytes of a ByteArray print as signed numbers, so ff is -1.
// Floating-point values get six significant digits, as in 0.333333 and 1e+06. Strings are not
// quoted or escaped, so a quote or bracket in the text appears as it is. A StringList with count
// -1 prints like an empty one.
const TextCase kTextCases[] = {
    {"", "ArgList[]"},
    {"12 03 00 00 00 05 00 00 00 00 00 00 00 07 00 00 00 00 00 00 00 09 00 00 00 00 00 00 00",
     "ArgList[Int64List(3)[5, 7, 9]]"},
    {"18 02 00 00 00 61 ff", "ArgList[ByteArray(2)[97, -1]]"},
    {"0c 00 00 00 00", "ArgList[Int8List(0)[]]"},
    {"06 05 00 00 00 1a 02 00 00 00 61 62 16 02 00 00 00 01 01", "ArgList[Int32:5, String[ab], ArgList[Bool:true]]"},
    {"22 01 00 00 00 02 00 00 00 1e 00 00 00 28 00 00 00", "ArgList[Rect[1, 2, 30x40]]"},
    {"1e 80 02 00 00 e0 01 00 00", "ArgList[Size[640, 480]]"},
    {"1c ff ff ff ff 02 00 00 00", "ArgList[Point[-1, 2]]"},
    {"01 00 02 ff 03 ff 04 00 80 05 00 80", "ArgList[Bool:false, Int8:-1, UInt8:255, Int16:-32768, UInt16:32768]"},
    {"07 ff ff ff ff 09 ff ff ff ff ff ff ff ff", "ArgList[UInt32:4294967295, UInt64:18446744073709551615]"},
    {"0a 00 00 a0 3f 0b 55 55 55 55 55 55 d5 3f 0b 00 00 00 00 00 00 59 40 0b 00 00 00 00 80 84 2e 41",
     "ArgList[Float:1.25, Double:0.333333, Double:100, Double:1e+06]"},
    {"1a 04 00 00 00 61 2c 22 5d", "ArgList[String[a,\"]]]"},
    {"1b 02 00 00 00 01 00 00 00 61 00 00 00 00", "ArgList[StringList[a, ]]"},
    {"1b ff ff ff ff", "ArgList[StringList[]]"},
    {"0d 07 00 00 00 01 02 03 04 05 06 ff", "ArgList[UInt8List(7)[1, 2, 3, 4, 5, 6, 255]]"},
    {"0c 08 00 00 00 01 02 03 04 05 06 07 ff", "ArgList[Int8List(8)[1, 2, 3 .. 6, 7, -1]]"},
    {"0f 01 00 00 00 ff ff 0e 01 00 00 00 ff ff", "ArgList[UInt16List(1)[65535], Int16List(1)[-1]]"},
    {"10 01 00 00 00 ff ff ff ff 11 01 00 00 00 ff ff ff ff", "ArgList[Int32List(1)[-1], UInt32List(1)[4294967295]]"},
    {"13 01 00 00 00 ff ff ff ff ff ff ff ff", "ArgList[UInt64List(1)[18446744073709551615]]"},
    {"14 01 00 00 00 00 00 c0 3f 15 02 00 00 00 00 00 00 00 00 00 f8 3f 55 55 55 55 55 55 d5 3f",
     "ArgList[FloatList(1)[1.5], DoubleList(2)[1.5, 0.333333]]"},
};

TEST(ArgListTest, ToStringPrintsEveryElementType)
{
    for (const TextCase &c : kTextCases) {
        ArgList args;
        // Starting from bytes lets the table reach types that have no appender, such as the UInt16
        // list. c.text names the row if parsing fails, in which case the remaining rows are not
        // run.
        ASSERT_TRUE(ArgList::fromByteArray(hex(c.bytes), &args)) << c.text;
        EXPECT_EQ(args.toString(), QString::fromUtf8(c.text));
    }
}

TEST(ArgListTest, ToStringShortensLongLists)
{
    QList<qint64> values;
    for (qint64 i = 1; i <= 10; ++i)
        values.append(i);
    ArgList args;
    args.appendInt64List(values);
    // Seven values are the longest list printed whole. The ten above lose the middle four, 4 to 7,
    // while the number in parentheses still gives the full count.
    args.appendInt64List(values.mid(0, 7));
    EXPECT_EQ(args.toString(),
              QStringLiteral("ArgList[Int64List(10)[1, 2, 3 .. 8, 9, 10], Int64List(7)[1, 2, 3, 4, 5, 6, 7]]"));
}

TEST(ArgValueTypeTest, FromIntAndName)
{
    EXPECT_EQ(ArgValueType::fromInt(22), ArgValueType::ArgList);
    EXPECT_EQ(ArgValueType::fromInt(35).name(), QStringLiteral("RectF"));
    // 36 is the first number after RectF, the last name at 35.
    EXPECT_EQ(ArgValueType::fromInt(36), ArgValueType::Invalid);
    EXPECT_EQ(ArgValueType::fromInt(-1), ArgValueType::Invalid);
    // Cut to eight bits, 257 would be 1, the tag of Bool. The range check therefore has to see the
    // full integer.
    EXPECT_EQ(ArgValueType::fromInt(256 + 1), ArgValueType::Invalid);
    EXPECT_EQ(ArgValueType().name(), QStringLiteral("Invalid"));
    // Unlike fromInt, the constructor keeps a number outside the table, and name() then gives it
    // in decimal.
    EXPECT_EQ(ArgValueType(ArgValueType::Value(-128)).name(), QStringLiteral("-128"));
    EXPECT_EQ(ArgValueType(ArgValueType::Value(40)).name(), QStringLiteral("40"));
    EXPECT_EQ(ArgValueType::fromInt(25).name(), QStringLiteral("ByteArrayList"));
}

} // namespace

/*
 * Pins down how the small byte, text, number and random helpers behave at their edges. Integers
 * pass through the writer and the reader as little-endian bytes, and what one appends the other
 * gives back. The parsing helpers return a bool and write through a pointer, so the tests fill the
 * target beforehand and check that a refusal leaves it alone. For hex input, LogCapture also shows
 * that a refusal is logged and a success is not.
 */
#include "byte_array_reader.h"
#include "byte_array_util.h"
#include "byte_array_writer.h"
#include "localized_text.h"
#include "number_util.h"
#include "random_util.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ByteArrayReaderTest, ReadsLittleEndianAndStopsAtTheEnd)
{
    const QByteArray bytes = QByteArray::fromHex("010203");
    ByteArrayReader reader(bytes);
    qint16 value = 0;
    ASSERT_TRUE(reader.readInt16(&value));
    EXPECT_EQ(value, 0x0201);
    value = 77;
    // One byte is left where two are needed: the read fails, leaves 77 in value and keeps the odd
    // byte for readAll.
    EXPECT_FALSE(reader.readInt16(&value));
    EXPECT_EQ(value, 77);
    EXPECT_EQ(reader.bytesAvailable(), 1);
    EXPECT_EQ(reader.readAll(), QByteArray::fromHex("03"));
    EXPECT_EQ(reader.bytesAvailable(), 0);
    EXPECT_EQ(reader.readAll(), QByteArray());
}

TEST(ByteArrayReaderTest, TakeReturnsZeroWithoutMoving)
{
    const QByteArray bytes = QByteArray::fromHex("ffffffffffffff");
    ByteArrayReader reader(bytes);
    // Eight bytes are needed and seven are there, so the answer is 0 and the position stays. A 0
    // from a take may therefore mean a short buffer; the bool of readInt64 tells that apart from a
    // stored 0.
    EXPECT_EQ(reader.takeInt64(), 0);
    EXPECT_EQ(reader.bytesAvailable(), 7);
    EXPECT_EQ(reader.takeUInt16(), 0xFFFF);
    qint64 big = 5;
    EXPECT_FALSE(reader.readInt64(&big));
    EXPECT_EQ(big, 5);

    const QByteArray negative = QByteArray::fromHex("feffffffffffffff");
    ByteArrayReader negativeReader(negative);
    EXPECT_EQ(negativeReader.takeInt64(), -2);
    EXPECT_EQ(negativeReader.takeUInt16(), 0);
}

TEST(ByteArrayWriterTest, AppendsRawLittleEndianBytesThatReadBack)
{
    QByteArray bytes("x");
    ByteArrayWriter::appendInt16(&bytes, 0x7F00);
    ByteArrayWriter::appendInt8(&bytes, -1);
    ByteArrayWriter::appendInt64(&bytes, -2);
    // The x already there (78) stays in front; 0x7F00 follows low byte first as 00 7f, -1 as the
    // single byte ff, then the eight bytes of -2.
    EXPECT_EQ(bytes, QByteArray::fromHex("78007fff") + QByteArray::fromHex("feffffffffffffff"));

    // 1 + 2 + 1 bytes precede the 64-bit value, so it starts at index 4.
    const QByteArray tail = bytes.mid(4);
    ByteArrayReader tailReader(tail);
    EXPECT_EQ(tailReader.takeInt64(), -2);
}

TEST(ByteArrayUtilTest, FromHex)
{
    // An odd number of digits is refused as well as a character that is no hex digit. A pair may
    // still be a sign and one digit: "+f" gives 0f, while "--" holds no digit and fails. Empty
    // input succeeds with an empty result.
    const struct
    {
        const char *input;
        bool ok;
        QByteArray expected;
    } cases[] = {
        {"0aFF", true, QByteArray::fromHex("0aff")},
        {"", true, QByteArray()},
        {"+f", true, QByteArray::fromHex("0f")},
        {"abc", false, {}},
        {"zz", false, {}},
        {"0g", false, {}},
        {"--", false, {}},
    };
    for (const auto &c : cases) {
        LogCapture log;
        QByteArray result("untouched");
        EXPECT_EQ(ByteArrayUtil::fromHex(QByteArray(c.input), &result), c.ok) << c.input;
        if (c.ok) {
            EXPECT_EQ(result, c.expected) << c.input;
            EXPECT_TRUE(log.criticals().isEmpty());
        } else {
            EXPECT_EQ(result, QByteArray("untouched")) << c.input;
            ASSERT_EQ(log.criticals().size(), 1);
            EXPECT_EQ(log.criticals().at(0), QStringLiteral("Wrong hexEncoded arg: \"%1\"").arg(QLatin1String(c.input)));
        }
    }
}

TEST(RandomUtilTest, RandomBytesAndChance)
{
    EXPECT_EQ(RandomUtil::randomBytes(32).size(), 32);
    EXPECT_EQ(RandomUtil::randomBytes(3).size(), 3);
    EXPECT_TRUE(RandomUtil::randomBytes(0).isEmpty());
    EXPECT_TRUE(RandomUtil::randomBytes(-1).isEmpty());
    // Two equal draws of 128 random bits are too unlikely to make this check fail by chance.
    EXPECT_NE(RandomUtil::randomBytes(16), RandomUtil::randomBytes(16));

    // Repeated because a wrong bound could still give the right answer on a single draw. Values
    // outside 0 to 1 act like the nearer bound, and NaN counts as no chance.
    for (int i = 0; i < 200; ++i) {
        EXPECT_FALSE(RandomUtil::chance(0.0));
        EXPECT_FALSE(RandomUtil::chance(-0.5));
        EXPECT_FALSE(RandomUtil::chance(std::numeric_limits<double>::quiet_NaN()));
        EXPECT_TRUE(RandomUtil::chance(1.0));
        EXPECT_TRUE(RandomUtil::chance(7.0));
    }
}

TEST(LocalizedTextTest, SelectsCurrentLanguageThenEnglish)
{
    const QMap<int, QString> germanAndEnglish{{LocalizedText::German, QStringLiteral("Hallo")},
                                              {LocalizedText::English, QStringLiteral("Hello")}};
    EXPECT_EQ(LocalizedText::select(germanAndEnglish), QStringLiteral("Hello"));

    // An entry that is present but empty is still the answer: the German text does not stand in
    // for it.
    const QMap<int, QString> emptyEnglish{{LocalizedText::German, QStringLiteral("Hallo")},
                                          {LocalizedText::English, QString()}};
    EXPECT_EQ(LocalizedText::select(emptyEnglish), QString());
    EXPECT_EQ(LocalizedText::select({}), QString());
    EXPECT_EQ(LocalizedText::currentLanguage(), LocalizedText::English);
}

TEST(NumberUtilTest, ParsesWithinRange)
{
    quint8 u8 = 9;
    EXPECT_TRUE(NumberUtil::parseUInt8(QStringLiteral("255"), &u8));
    EXPECT_EQ(u8, 255);
    // This 9 must outlive the four refusals below: one past the maximum, a negative number,
    // trailing text and no text.
    u8 = 9;
    EXPECT_FALSE(NumberUtil::parseUInt8(QStringLiteral("256"), &u8));
    EXPECT_FALSE(NumberUtil::parseUInt8(QStringLiteral("-1"), &u8));
    EXPECT_FALSE(NumberUtil::parseUInt8(QStringLiteral("1x"), &u8));
    EXPECT_FALSE(NumberUtil::parseUInt8(QString(), &u8));
    EXPECT_EQ(u8, 9);
    EXPECT_TRUE(NumberUtil::parseUInt8(QStringLiteral("ff"), &u8, 16));
    EXPECT_EQ(u8, 255);
    // Blanks around the number and a plus sign are accepted; a blank between digits, as in "12 3"
    // below, is not.
    EXPECT_TRUE(NumberUtil::parseUInt8(QStringLiteral(" +7 "), &u8));
    EXPECT_EQ(u8, 7);

    quint16 u16 = 1;
    EXPECT_TRUE(NumberUtil::parseUInt16(QStringLiteral("65535"), &u16));
    EXPECT_EQ(u16, 65535);
    EXPECT_FALSE(NumberUtil::parseUInt16(QStringLiteral("65536"), &u16));
    EXPECT_TRUE(NumberUtil::parseUInt16(QStringLiteral("0x1F"), &u16, 16));
    EXPECT_EQ(u16, 31);

    // The lowest value parses, and one past the highest is refused. After both refusals i64 still
    // holds the minimum from the first parse.
    qint64 i64 = 3;
    EXPECT_TRUE(NumberUtil::parseInt64(QStringLiteral("-9223372036854775808"), &i64));
    EXPECT_EQ(i64, std::numeric_limits<qint64>::min());
    EXPECT_FALSE(NumberUtil::parseInt64(QStringLiteral("9223372036854775808"), &i64));
    EXPECT_FALSE(NumberUtil::parseInt64(QStringLiteral("12 3"), &i64));
    EXPECT_EQ(i64, std::numeric_limits<qint64>::min());
}

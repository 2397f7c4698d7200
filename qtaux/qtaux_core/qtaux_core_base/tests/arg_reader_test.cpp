/*
 * Exercises ArgReader, which hands out the elements of an ArgList one after another, each through
 * a read method for the expected type. A successful read moves an index forward, while the first
 * failure stores a text with the type and index and stops the reader. From then on reads return
 * default values, so a caller can do a whole series of reads and check hasError once at the end.
 * The list may be given directly or as serialized bytes, and bytes that cannot be parsed put the
 * reader in the failed state from the start.
 */
#include "arg_reader.h"
#include "hex_bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(ArgReaderTest, ReadsEveryTypeInOrder)
{
    ArgList args;
    args.appendBool(true);
    args.appendInt8(-8);
    args.appendInt16(-16);
    args.appendUInt16(16);
    args.appendInt32(-32);
    args.appendUInt32(32);
    args.appendInt64(-64);
    args.appendDouble(0.5);
    args.appendInt8List({1});
    args.appendInt16List({2});
    args.appendInt64List({3});
    args.appendByteArray("bytes");
    args.appendString(QStringLiteral("text"));
    args.appendSize(QSize(7, 8));

    // Once over the caller's list and once over its bytes.
    ArgReader overList(args);
    ArgReader overBytes(args.toByteArray());
    // Both readers must give the same results. The reads follow the order of the appends above,
    // since the reader cannot skip or go back.
    for (ArgReader *reader : {&overList, &overBytes}) {
        EXPECT_TRUE(reader->readBool());
        EXPECT_EQ(reader->readInt8(), -8);
        EXPECT_EQ(reader->readInt16(), -16);
        EXPECT_EQ(reader->readUInt16(), 16);
        EXPECT_EQ(reader->readInt32(), -32);
        EXPECT_EQ(reader->readUInt32(), 32u);
        EXPECT_EQ(reader->readInt64(), -64);
        EXPECT_EQ(reader->readDouble(), 0.5);
        EXPECT_EQ(reader->readInt8List(), QList<qint8>{1});
        EXPECT_EQ(reader->readInt16List(), QList<qint16>{2});
        EXPECT_EQ(reader->readInt64List(), QList<qint64>{3});
        EXPECT_EQ(reader->readByteArray(), QByteArray("bytes"));
        // Twelve of the fourteen elements are consumed here, so the String and the QSize are still
        // to come.
        EXPECT_TRUE(reader->hasNext());
        EXPECT_EQ(reader->readString(), QStringLiteral("text"));
        EXPECT_EQ(reader->readSize(), QSize(7, 8));
        // Reaching the end is not an error in itself. Only a further read would make it one.
        EXPECT_FALSE(reader->hasNext());
        EXPECT_FALSE(reader->hasError());
    }
}

TEST(ArgReaderTest, ReadingPastTheEndRecordsTheIndex)
{
    ArgReader reader(hex("06 07 00 00 00"));
    EXPECT_TRUE(reader.hasNext());
    EXPECT_EQ(reader.readInt32(), 7);
    EXPECT_FALSE(reader.hasNext());
    // The index in the text is zero-based and names the element that was asked for: the single
    // Int32 sits at 0, so the second read fails at 1.
    EXPECT_EQ(reader.readInt32(), 0);
    EXPECT_TRUE(reader.hasError());
    EXPECT_EQ(reader.errorText(), QStringLiteral("Cannot read qint32 by index 1"));
}

TEST(ArgReaderTest, FirstErrorSticksAndLaterReadsReturnDefaults)
{
    ArgReader reader(hex("06 07 00 00 00"));
    // The element is present but has another type. An Int32 is not widened to qint64, so this
    // counts as a failure and yields 0.
    EXPECT_EQ(reader.readInt64(), 0);
    EXPECT_EQ(reader.errorText(), QStringLiteral("Cannot read qint64 by index 0"));
    // The element is an Int32, but a failed reader reads nothing more.
    EXPECT_EQ(reader.readInt32(), 0);
    // Element 0 was not consumed, yet hasNext turns false after an error. A loop that runs while
    // hasNext is true therefore ends instead of spinning on the failed element.
    EXPECT_FALSE(reader.hasNext());
    // The default is that of a default-constructed QSize, which is invalid, and not a size of 0 by
    // 0.
    EXPECT_EQ(reader.readSize(), QSize(-1, -1));
    EXPECT_EQ(reader.readString(), QString());
    EXPECT_TRUE(reader.readInt64List().isEmpty());
    EXPECT_EQ(reader.errorText(), QStringLiteral("Cannot read qint64 by index 0"));
}

TEST(ArgReaderTest, ErrorTextsNameTheExpectedType)
{
    struct Case
    {
        // The returned value is dropped, as only the recorded text matters here.
        std::function<void(ArgReader &)> read;
        const char *text;
    };
    const Case cases[] = {
        {[](ArgReader &r) { r.readBool(); }, "Cannot read bool by index 0"},
        {[](ArgReader &r) { r.readInt8(); }, "Cannot read qint8 by index 0"},
        {[](ArgReader &r) { r.readInt16(); }, "Cannot read qint16 by index 0"},
        {[](ArgReader &r) { r.readUInt16(); }, "Cannot read quint16 by index 0"},
        {[](ArgReader &r) { r.readUInt32(); }, "Cannot read quint32 by index 0"},
        {[](ArgReader &r) { r.readDouble(); }, "Cannot read double by index 0"},
        {[](ArgReader &r) { r.readInt8List(); }, "Cannot read QList<qint8> by index 0"},
        {[](ArgReader &r) { r.readInt16List(); }, "Cannot read QList<qint16> by index 0"},
        {[](ArgReader &r) { r.readInt64List(); }, "Cannot read QList<qint64> by index 0"},
        {[](ArgReader &r) { r.readByteArray(); }, "Cannot read QByteArray by index 0"},
        {[](ArgReader &r) { r.readString(); }, "Cannot read QString by index 0"},
        {[](ArgReader &r) { r.readSize(); }, "Cannot read QSize by index 0"},
    };
    // An Int32 matches none of the reads in the table. readInt32 is left out of it because it
    // would succeed on this list.
    ArgList args;
    args.appendInt32(1);
    for (const Case &c : cases) {
        // A fresh reader per case is required: the first error sticks, so a shared one would
        // repeat the text for bool in each later case.
        ArgReader reader(args);
        c.read(reader);
        EXPECT_EQ(reader.errorText(), QString::fromLatin1(c.text));
    }
}

TEST(ArgReaderTest, UnparsableBytesFailBeforeAnyRead)
{
    // 06 announces an Int32, which takes four bytes, but just one follows.
    ArgReader reader(hex("06 07"));
    EXPECT_TRUE(reader.hasError());
    EXPECT_FALSE(reader.hasNext());
    EXPECT_EQ(reader.errorText(), QStringLiteral("Cannot create ArgList from QByteArray"));
    // The failed read must not replace the parse error with a text about index 0.
    EXPECT_EQ(reader.readInt32(), 0);
    EXPECT_EQ(reader.errorText(), QStringLiteral("Cannot create ArgList from QByteArray"));
}

TEST(ArgReaderTest, EmptyBytesAreAValidEmptyList)
{
    // The braces matter: with parentheses this line would declare a function named reader instead
    // of an object.
    ArgReader reader{QByteArray()};
    EXPECT_FALSE(reader.hasError());
    EXPECT_FALSE(reader.hasNext());
    // False is also the default, so only the error text below shows that this read failed.
    EXPECT_FALSE(reader.readBool());
    EXPECT_EQ(reader.errorText(), QStringLiteral("Cannot read bool by index 0"));
}

TEST(ArgReaderTest, ToString)
{
    ArgReader reader(hex("06 07 00 00 00"));
    EXPECT_EQ(reader.toString(), QStringLiteral("ArgReader[m_args=ArgList[Int32:7], m_nextIndex=0, m_errorText=]"));
    // The first read takes the 7 and moves the index to 1. The second fails and leaves the index
    // there, so the text printed below shows 1 and not 2.
    reader.readInt32();
    reader.readInt32();
    EXPECT_EQ(reader.toString(), QStringLiteral("ArgReader[m_args=ArgList[Int32:7], m_nextIndex=1, "
                                                "m_errorText=Cannot read qint32 by index 1]"));
}

} // namespace

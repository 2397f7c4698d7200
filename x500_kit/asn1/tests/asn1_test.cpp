#include "asn1_arg_list.h"
#include "asn1_length.h"
#include "asn1_tag.h"
#include "hex_bytes.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(Asn1Length, WritesShortFormThenOneTwoOrFourOctets)
{
    const struct {
        quint32 value;
        const char *bytes;
    } cases[] = {{0, "00"},          {127, "7F"},          {128, "81 80"},           {255, "81 FF"},
                 {256, "82 01 00"}, {65535, "82 FF FF"}, {65536, "84 00 01 00 00"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Asn1Length(c.value).toByteArray(), hex(c.bytes));
        const Asn1Length read = Asn1Length::fromByteArray(hex(c.bytes));
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(read.value, c.value);
    }
}

TEST(Asn1Length, AcceptsOneToFourLengthOctetsAndRefusesTheRest)
{
    const Asn1Length four = Asn1Length::fromByteArray(hex("84 00 00 00 2A"));
    EXPECT_EQ(four.value, 42u);
    EXPECT_EQ(four.octets, 4);
    const Asn1Length three = Asn1Length::fromByteArray(hex("83 01 00 00"));
    EXPECT_EQ(three.value, 65536u);
    EXPECT_EQ(three.octets, 3);

    // Incomplete: null without a word, so that the caller waits for more.
    EXPECT_TRUE(Asn1Length::fromByteArray(hex("82 01")).isNull());
    EXPECT_TRUE(Asn1Length::fromByteArray(QByteArray()).isNull());

    for (const char *refused : {"80", "85 00 00 00 00 01", "84 80 00 00 00"}) {
        SCOPED_TRACE(refused);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Unsupported Length"));
        EXPECT_TRUE(Asn1Length::fromByteArray(hex(refused)).isNull());
    }

    QByteArray bytes = hex("81 C8 04");
    EXPECT_EQ(Asn1Length::takeFromByteArray(bytes).value, 200u);
    EXPECT_EQ(bytes, hex("04"));
}

TEST(Asn1Tag, ReadsAndWritesIdentifiers)
{
    QByteArray longForm = hex("9F 1F 00");
    const Asn1Tag tag = Asn1Tag::fromByteArray(longForm);
    ASSERT_FALSE(tag.isNull());
    EXPECT_EQ(tag, Asn1Tag(Asn1Tag::ContextSpecific, 0, 31));
    EXPECT_EQ(longForm, hex("00"));
    EXPECT_EQ(tag.toByteArray(), hex("9F 1F"));

    // Controls are context-specific [0] and must be readable.
    QByteArray controls = hex("A0 00");
    EXPECT_EQ(Asn1Tag::fromByteArray(controls), Asn1Tag(Asn1Tag::ContextSpecific, 1, 0));

    for (const char *refused : {"9F 80 01", "9F", "00", ""}) {
        SCOPED_TRACE(refused);
        QByteArray bytes = hex(refused);
        const QByteArray before = bytes;
        EXPECT_TRUE(Asn1Tag::fromByteArray(bytes).isNull());
        EXPECT_EQ(bytes, before);
    }
    EXPECT_TRUE(Asn1Tag(Asn1Tag::Application, 1, 128).toByteArray().isEmpty());
    EXPECT_EQ(Asn1Tag::Sequence.toByteArray(), Asn1Tag::SequenceIdentifier);
    EXPECT_EQ(Asn1Tag(Asn1Tag::Application, 1, 3).toByteArray(), hex("63"));
}

TEST(Asn1ArgList, WritesElements)
{
    const struct {
        const char *name;
        void (*append)(Asn1ArgList &);
        const char *bytes;
    } cases[] = {
        {"true", [](Asn1ArgList &l) { l.appendBoolean(true); }, "01 01 FF"},
        {"false", [](Asn1ArgList &l) { l.appendBoolean(false); }, "01 01 00"},
        {"0", [](Asn1ArgList &l) { l.appendInteger(0); }, "02 01 00"},
        {"127", [](Asn1ArgList &l) { l.appendInteger(127); }, "02 01 7F"},
        {"128", [](Asn1ArgList &l) { l.appendInteger(128); }, "02 02 00 80"},
        {"256", [](Asn1ArgList &l) { l.appendInteger(256); }, "02 02 01 00"},
        {"32768", [](Asn1ArgList &l) { l.appendInteger(32768); }, "02 03 00 80 00"},
        {"-1", [](Asn1ArgList &l) { l.appendInteger(-1); }, "02 01 FF"},
        {"-129", [](Asn1ArgList &l) { l.appendInteger(-129); }, "02 02 FF 7F"},
        {"max", [](Asn1ArgList &l) { l.appendInteger(2147483647); }, "02 04 7F FF FF FF"},
        {"enumerated", [](Asn1ArgList &l) { l.appendEnumerated(2); }, "0A 01 02"},
        {"null", [](Asn1ArgList &l) { l.appendNull(); }, "05 00"},
        {"empty string", [](Asn1ArgList &l) { l.appendOctetString(QByteArray()); }, "04 00"},
        {"empty sequence", [](Asn1ArgList &l) { l.appendSequence(Asn1ArgList()); }, "30 00"},
        // Lengths count UTF-8 octets, not characters.
        {"context utf-8", [](Asn1ArgList &l) { l.appendContextPrimitive(0, QStringLiteral("aé")); }, "80 03 61 C3 A9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Asn1ArgList list;
        c.append(list);
        EXPECT_EQ(list.toByteArray(), hex(c.bytes));
        EXPECT_EQ(list.size(), 1);
    }

    Asn1ArgList inner;
    inner.appendOctetString(QStringLiteral("a"));
    Asn1ArgList outer;
    outer.appendInteger(1);
    outer.appendSet(inner);
    outer.appendContextConstructed(3, inner);
    EXPECT_EQ(outer.toByteArray(), hex("02 01 01 31 03 04 01 61 A3 03 04 01 61"));
    EXPECT_EQ(outer.offsets(), (QList<qint64>{0, 3, 8}));
}

TEST(Asn1ArgList, SplitsOnlyWholeElements)
{
    Asn1ArgList list;
    list.appendNull();
    EXPECT_FALSE(Asn1ArgList::fromByteArray(hex("04 02 41 42 04 01"), &list));
    EXPECT_EQ(list.size(), 1); // untouched

    ASSERT_TRUE(Asn1ArgList::fromByteArray(hex("04 02 41 42 04 01 43"), &list));
    EXPECT_EQ(list.offsets(), (QList<qint64>{0, 4}));
    QByteArray whole;
    ASSERT_TRUE(list.element(1, true, &whole));
    EXPECT_EQ(whole, hex("04 01 43"));
    QString text;
    ASSERT_TRUE(list.readOctetString(0, &text));
    EXPECT_EQ(text, QStringLiteral("AB"));
    EXPECT_FALSE(list.element(2, true, &whole));

    ASSERT_TRUE(Asn1ArgList::fromByteArray(QByteArray(), &list));
    EXPECT_EQ(list.size(), 0);
    // A length that claims more than is there, with a huge value, must not wrap.
    EXPECT_FALSE(Asn1ArgList::fromByteArray(hex("04 84 7F FF FF FF 00"), &list));
}

TEST(Asn1ArgList, ReadsNumbersStringsAndNestedLists)
{
    const struct {
        const char *bytes;
        bool ok;
        qint32 value;
    } integers[] = {{"02 02 01 2C", true, 300},        {"02 01 FF", true, 255},
                    {"02 03 00 80 00", true, 32768}, {"02 04 00 01 00 00", true, 65536},
                    {"02 00", false, 0},              {"02 05 00 00 00 00 01", false, 0},
                    {"0A 01 02", false, 0},           {"22 01 05", false, 0}};
    for (const auto &c : integers) {
        SCOPED_TRACE(c.bytes);
        Asn1ArgList list;
        ASSERT_TRUE(Asn1ArgList::fromByteArray(hex(c.bytes), &list));
        qint32 value = -7;
        EXPECT_EQ(list.readInteger(0, &value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }

    Asn1ArgList list;
    ASSERT_TRUE(Asn1ArgList::fromByteArray(hex("30 07 04 01 61 31 02 04 00 0A 01 31"), &list));
    Asn1ArgList sequence;
    ASSERT_TRUE(list.readSequence(0, &sequence));
    EXPECT_EQ(sequence.size(), 2);
    Asn1ArgList set;
    EXPECT_FALSE(sequence.readSequence(1, &set));
    ASSERT_TRUE(sequence.readSet(1, &set));
    QByteArray empty("x");
    ASSERT_TRUE(set.readOctetString(0, &empty));
    EXPECT_TRUE(empty.isEmpty());
    qint32 code = 0;
    ASSERT_TRUE(list.readEnumerated(1, &code));
    EXPECT_EQ(code, 49);
    EXPECT_FALSE(list.readInteger(1, &code));
}

} // namespace

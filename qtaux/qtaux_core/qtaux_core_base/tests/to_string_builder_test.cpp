/*
 * Compares the exact texts ToStringBuilder assembles, and the results of the StringUtil helpers
 * for method names, line splitting and tag stripping. The builder cases fill a fresh builder pair
 * by pair and compare the whole text, so a changed separator, bracket or order fails at once. The
 * method-name helpers also report bad input as critical messages, which a LogCapture collects; it
 * has to exist before the calls whose messages are counted.
 */
#include "string_util.h"
#include "to_string_builder.h"

#include "log_capture.h"

#include <gtest/gtest.h>

namespace {

// Takes the builder by const reference, so toString() has to stay callable without changing the
// builder.
QString text(const ToStringBuilder &builder)
{
    return builder.toString();
}

} // namespace

// A leading null flag never prints as a pair: false drops it, true replaces the whole field list
// with Null.
TEST(ToStringBuilderTest, PrintsPairsAndNullFlag)
{
    ToStringBuilder empty(QStringLiteral("Empty"));
    EXPECT_EQ(text(empty), QStringLiteral("Empty[]"));

    ToStringBuilder hostPort(QStringLiteral("HostPort"));
    hostPort.addBool(QStringLiteral("m_isNull"), false);
    hostPort.add(QStringLiteral("m_host"), QStringLiteral("alpha"));
    hostPort.add(QStringLiteral("m_port"), QStringLiteral("8080"));
    EXPECT_EQ(text(hostPort), QStringLiteral("HostPort[m_host=alpha, m_port=8080]"));

    ToStringBuilder nullHostPort(QStringLiteral("HostPort"));
    nullHostPort.addBool(QStringLiteral("m_isNull"), true);
    // Added after a true flag, this pair is stored but not printed, since toString() returns as
    // soon as it has seen the flag.
    nullHostPort.add(QStringLiteral("m_host"), QString());
    EXPECT_EQ(text(nullHostPort), QStringLiteral("HostPort[Null]"));

    ToStringBuilder accessorNull(QStringLiteral("T"));
    accessorNull.addBool(QStringLiteral("isNull()"), true);
    EXPECT_EQ(text(accessorNull), QStringLiteral("T[Null]"));

    // The hidden flag is the only pair, so nothing is left between the brackets, not even a
    // separator.
    ToStringBuilder onlyFlag(QStringLiteral("T"));
    onlyFlag.addBool(QStringLiteral("m_isNull"), false);
    EXPECT_EQ(text(onlyFlag), QStringLiteral("T[]"));
}

TEST(ToStringBuilderTest, NullFlagIsSpecialOnlyAsExactFirstPair)
{
    ToStringBuilder second(QStringLiteral("T"));
    // m_a takes the first position, which makes the flag after it an ordinary pair that prints its
    // value.
    second.add(QStringLiteral("m_a"), QStringLiteral("1"));
    second.addBool(QStringLiteral("m_isNull"), true);
    EXPECT_EQ(text(second), QStringLiteral("T[m_a=1, m_isNull=true]"));

    // Only the exact value "true" means null; any other value of a leading flag just hides the flag.
    ToStringBuilder upperCase(QStringLiteral("T"));
    upperCase.add(QStringLiteral("m_isNull"), QStringLiteral("TRUE"));
    upperCase.add(QStringLiteral("m_a"), QStringLiteral("1"));
    EXPECT_EQ(text(upperCase), QStringLiteral("T[m_a=1]"));

    ToStringBuilder otherName(QStringLiteral("T"));
    otherName.addBool(QStringLiteral("m_IsNull"), true);
    EXPECT_EQ(text(otherName), QStringLiteral("T[m_IsNull=true]"));
}

TEST(ToStringBuilderTest, BaseTextAndValueForms)
{
    // The base text loses its class name and outer brackets and becomes a first pair without a
    // name, which prints as m_a=1 with no equals sign of its own in front.
    ToStringBuilder derived(QStringLiteral("Derived"), QStringLiteral("Base[m_a=1]"));
    derived.add(QStringLiteral("m_b"), QStringLiteral("2"));
    EXPECT_EQ(text(derived), QStringLiteral("Derived[m_a=1, m_b=2]"));

    // Base[] unwraps to the empty text. The field text is still empty when m_b comes, so no comma
    // precedes it.
    ToStringBuilder emptyBase(QStringLiteral("Derived"), QStringLiteral("Base[]"));
    emptyBase.add(QStringLiteral("m_b"), QStringLiteral("2"));
    EXPECT_EQ(text(emptyBase), QStringLiteral("Derived[m_b=2]"));

    // Null is here the value of a nameless pair and not a flag, so the derived fields still follow
    // it.
    ToStringBuilder nullBase(QStringLiteral("Derived"), QStringLiteral("Base[Null]"));
    nullBase.add(QStringLiteral("m_b"), QStringLiteral("2"));
    EXPECT_EQ(text(nullBase), QStringLiteral("Derived[Null, m_b=2]"));

    // Only the exact suffix .toString() is cut from a name; .ToString() with a capital T and
    // .size() stay in the label.
    ToStringBuilder forms(QStringLiteral("F"));
    forms.add(QStringLiteral("m_x.toString()"), QStringLiteral("X[]"));
    forms.add(QStringLiteral("m_y.ToString()"), QStringLiteral("Y[]"));
    forms.add(QStringLiteral("m_key.size()"), QStringLiteral("32"));
    forms.addHex(QStringLiteral("m_hex"), QByteArray::fromHex("0aff"));
    forms.addSize(QStringLiteral("m_size"), QSize(640, 480));
    forms.addText(QStringLiteral("m_text"), "gr\xc3\xbc\xc3\x9f");
    EXPECT_EQ(text(forms), QStringLiteral("F[m_x=X[], m_y.ToString()=Y[], m_key.size()=32, m_hex=0aff, "
                                          "m_size=QSize[640x480], m_text=gr\u00fc\u00df]"));
}

// Unwrapping needs a bracket after at least one character and a closing bracket at the very end;
// otherwise the text comes back unchanged. The cut runs from the first opening bracket to the last
// character, so the inner brackets of Base[a=[1]] survive.
TEST(ToStringBuilderTest, UnwrapFields)
{
    const struct
    {
        const char *input;
        const char *expected;
    } cases[] = {
        {"Base[a=1]", "a=1"}, {"[a=1]", "[a=1]"}, {"Base", "Base"}, {"Base[a=1", "Base[a=1"},
        {"Base[a=[1]]", "a=[1]"}, {"Base[]", ""}, {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ToStringBuilder::unwrapFields(QString::fromLatin1(c.input)), QString::fromLatin1(c.expected))
            << c.input;
    }
}

// The part after the last :: is the method and is dropped. A leading :: for the global scope does
// not show in the full class name.
TEST(StringUtilTest, ClassNamesFromMethodNames)
{
    const struct
    {
        const char *input;
        const char *shortName;
        const char *fullName;
    } cases[] = {
        {"HostPort::toString", "HostPort", "HostPort"},
        {"ns::inner::Class::method", "Class", "ns::inner::Class"},
        {"::Class::method", "Class", "Class"},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.input);
        EXPECT_EQ(StringUtil::shortClassNameFromFullMethodName(name), QString::fromLatin1(c.shortName)) << c.input;
        EXPECT_EQ(StringUtil::fullClassNameFromFullMethodName(name), QString::fromLatin1(c.fullName)) << c.input;
    }

    // Created after the table has run, so the three messages counted below belong to the three
    // failing calls alone.
    LogCapture log;
    EXPECT_EQ(StringUtil::shortClassNameFromFullMethodName(QStringLiteral("method")), QString());
    EXPECT_EQ(StringUtil::fullClassNameFromFullMethodName(QStringLiteral("a\"b")), QString());
    EXPECT_EQ(StringUtil::shortClassNameFromFullMethodName(QString()), QString());
    // An assertion, not an expectation: with fewer messages the at() calls below would read past
    // the end of the list.
    ASSERT_EQ(log.criticals().size(), 3);
    EXPECT_EQ(log.criticals().at(0), QStringLiteral("Wrong fullMethodName: \"method\""));
    EXPECT_EQ(log.criticals().at(1), QStringLiteral("Wrong fullMethodName: \"a\\\"b\""));
    EXPECT_EQ(log.criticals().at(2), QStringLiteral("fullMethodName is empty"));
}

TEST(StringUtilTest, SplitLines)
{
    EXPECT_EQ(StringUtil::splitLines(QStringLiteral("a\r\nb\rc\n")),
              QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString()}));
    // These four characters are three breaks, LF, CR and CRLF, and three breaks separate four
    // empty lines.
    EXPECT_EQ(StringUtil::splitLines(QStringLiteral("\n\r\r\n")), QStringList({QString(), QString(), QString(), QString()}));
    // Even a null text has one line, so the list is not empty.
    EXPECT_EQ(StringUtil::splitLines(QString()), QStringList({QString()}));
}

TEST(StringUtilTest, StripHtmlTags)
{
    // A tag turns into a blank and a run of blanks shrinks to one, but the ends are not trimmed:
    // the leading blank stands where the opening tag was.
    EXPECT_EQ(StringUtil::stripHtmlTags(QStringLiteral("<b>hi</b>  x")), QStringLiteral(" hi x"));
    EXPECT_EQ(StringUtil::stripHtmlTags(QStringLiteral("a<br/>\n\tb <unclosed")), QStringLiteral("a b <unclosed"));
    EXPECT_EQ(StringUtil::stripHtmlTags(QString()), QString());
}

TEST(ToStringBuilderTest, Int64ListsPrintInBracesWithoutBlanks)
{
    ToStringBuilder builder(QStringLiteral("B"));
    builder.addInt64List(QStringLiteral("a"), {1, 2, 3});
    builder.addInt64List(QStringLiteral("none"), {});
    // Lists go through add() like other values, so the .toString() suffix is cut here too.
    builder.addInt64List(QStringLiteral("ids.toString()"), {-1});
    EXPECT_EQ(builder.toString(), QStringLiteral("B[a={1,2,3}, none={}, ids={-1}]"));
}

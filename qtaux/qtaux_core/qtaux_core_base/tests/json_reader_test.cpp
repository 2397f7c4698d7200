/*
 * Checks a reader that parses JSON text, walks a path such as a.b[1] through objects and arrays,
 * and returns the value found as JSON, text or a 64-bit integer. In these tests a failed read
 * returns an empty or zero value and adds a text to the reader's error list. The list grows over
 * the reader's life, so the tests do their error-free reads first and then compare the whole list,
 * order included.
 */
#include "json_reader.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// Joins the recorded errors so that a failed expectation shows what the reader objected to.
QString errorText(const JsonReader &reader)
{
    return reader.errors().toString();
}

TEST(JsonReaderTest, InputThatIsNoJsonRecordsTheParserErrorAndLaterReadsFail)
{
    JsonReader reader("{not json");
    ASSERT_TRUE(reader.hasErrors());
    ASSERT_EQ(reader.errors().texts().size(), 1);
    // The wording is left to the parser; only the presence of a text is checked.
    EXPECT_FALSE(reader.errors().texts().first().isEmpty());

    EXPECT_TRUE(reader.valueAt(QStringLiteral("a")).isNull());
    EXPECT_EQ(reader.readString(QStringLiteral("a"), JsonReader::NotBlank), QString());
    const QStringList texts = reader.errors().texts();
    // One parser error, one from valueAt() and two from readString(): the failed walk, then the
    // missing required value.
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[1], QStringLiteral("Cannot traverse further: a"));
    EXPECT_EQ(texts[2], QStringLiteral("Cannot traverse further: a"));
    EXPECT_EQ(texts[3], QStringLiteral("The \"a\" is required"));
}

TEST(JsonReaderTest, WalksObjectsAndArrays)
{
    JsonReader reader(R"({"a": {"b": [10, 20, 30]}, "k": "  x  ", "blank": "   ", "t": true, "f": 1.5, "n": null})");
    ASSERT_FALSE(reader.hasErrors()) << qPrintable(errorText(reader));

    // A number is converted to text, so readString() also serves values that are not JSON strings.
    EXPECT_EQ(reader.readString(QStringLiteral("a.b[1]"), JsonReader::NotBlank), QStringLiteral("20"));
    // On an array "length" stands for the element count, here 3.
    EXPECT_EQ(reader.readString(QStringLiteral("a.b.length"), JsonReader::NotBlank), QStringLiteral("3"));
    // Blanks around path parts, and inside the brackets, are ignored.
    EXPECT_EQ(reader.readString(QStringLiteral(" a . b [ 2 ] "), JsonReader::NotBlank), QStringLiteral("30"));
    // An empty path addresses the root value.
    EXPECT_TRUE(reader.valueAt(QString()).isObject());
    // A key missing at the end of a path gives Undefined and no error; the walk fails only when a
    // further part has to be looked up below it.
    EXPECT_TRUE(reader.valueAt(QStringLiteral("a.missing")).isUndefined());
    EXPECT_FALSE(reader.hasErrors()) << qPrintable(errorText(reader));

    // NotBlank trims the text it returns, while Required and Optional hand it over with its
    // blanks.
    EXPECT_EQ(reader.readString(QStringLiteral("k"), JsonReader::NotBlank), QStringLiteral("x"));
    EXPECT_EQ(reader.readString(QStringLiteral("k"), JsonReader::Required), QStringLiteral("  x  "));
    EXPECT_EQ(reader.readString(QStringLiteral("k"), JsonReader::Optional), QStringLiteral("  x  "));
    EXPECT_EQ(reader.readString(QStringLiteral("blank"), JsonReader::Required), QStringLiteral("   "));
    // With Optional, a JSON null and a missing key both give a null string without an error, so
    // the caller cannot tell them apart.
    EXPECT_TRUE(reader.readString(QStringLiteral("n"), JsonReader::Optional).isNull());
    EXPECT_TRUE(reader.readString(QStringLiteral("missing"), JsonReader::Optional).isNull());
    for (const auto mode : {JsonReader::NotBlank, JsonReader::Required, JsonReader::Optional}) {
        EXPECT_EQ(reader.readString(QStringLiteral("t"), mode), QStringLiteral("true"));
        EXPECT_EQ(reader.readString(QStringLiteral("f"), mode), QStringLiteral("1.5"));
    }
    EXPECT_FALSE(reader.hasErrors()) << qPrintable(errorText(reader));

    // No error has been recorded up to here, so the three texts below belong to these three reads
    // alone.
    EXPECT_EQ(reader.readString(QStringLiteral("blank"), JsonReader::NotBlank), QString());
    EXPECT_EQ(reader.readString(QStringLiteral("n"), JsonReader::Required), QString());
    EXPECT_EQ(reader.readString(QStringLiteral("a.c"), JsonReader::NotBlank), QString());
    EXPECT_EQ(reader.errors().texts(),
              (QStringList{QStringLiteral("The \"blank\" cannot be blank"), QStringLiteral("The \"n\" is required"),
                           QStringLiteral("The \"a.c\" is required")}));
}

TEST(JsonReaderTest, WalkErrorsNameTheWholePath)
{
    // Some errors come from the form of the path, others from the data. In "a[x]" the bracket
    // content is refused although "a" is an object that has no indexes anyway. In "a.b.x" the part
    // is well formed, but "b" is an array and needs an integer. 99999999999 does not fit a 32-bit
    // integer, so it is reported as no integer and not as out of bounds.
    const struct {
        const char *path;
        const char *error;
    } cases[] = {
        {"a.b[3]", "Index out of bounds: a.b[3]"},
        {"a.b.length.x", "The \"length\" must be last part in path: a.b.length.x"},
        {"a.c.d", "Cannot traverse further: a.c.d"},
        {"a.b.x", "Invalid index, integer expected: a.b.x"},
        {"a.b[99999999999]", "Invalid index, integer expected: a.b[99999999999]"},
        {"a..b", "Empty path part encountered: a..b"},
        {"a.b]", "Invalid path format, \"[\" expected: a.b]"},
        {"a[x]", "Positive integer expected: a[x]"},
        {"a[-1]", "Positive integer expected: a[-1]"},
        {"1a", "Invalid JSON key encountered: 1a"},
        {"a-b", "Invalid JSON key encountered: a-b"},
        {"a.[0]", "Empty path part before array index: a.[0]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh reader for each row keeps the errors of earlier rows out of the comparison.
        JsonReader reader(R"({"a": {"b": [10, 20, 30]}})");
        // A failed walk gives Null, whereas a key that is merely missing at the end gives
        // Undefined.
        EXPECT_TRUE(reader.valueAt(QString::fromLatin1(c.path)).isNull());
        EXPECT_EQ(reader.errors().texts(), QStringList{QString::fromLatin1(c.error)});
    }
}

TEST(JsonReaderTest, ReadStringAddsTheRequiredErrorAfterAFailedWalk)
{
    JsonReader reader(R"({"a": {"b": [1]}})");
    // Required records two errors here, the walk's and its own. Optional adds only the walk's,
    // because it excuses a missing value but not a path that cannot be walked.
    EXPECT_EQ(reader.readString(QStringLiteral("a.b[5]"), JsonReader::Required), QString());
    EXPECT_EQ(reader.readString(QStringLiteral("a.b[5]"), JsonReader::Optional), QString());
    EXPECT_EQ(reader.errors().texts(),
              (QStringList{QStringLiteral("Index out of bounds: a.b[5]"), QStringLiteral("The \"a.b[5]\" is required"),
                           QStringLiteral("Index out of bounds: a.b[5]")}));
}

TEST(JsonReaderTest, RootArrayIsAddressedByIndexes)
{
    JsonReader reader(R"([{"name": "n0"}, [5, 6]])");
    // With an array at the root the path starts with a bracket, and brackets can follow each other
    // directly, as in [1][1].
    EXPECT_EQ(reader.readString(QStringLiteral("[0].name"), JsonReader::NotBlank), QStringLiteral("n0"));
    EXPECT_EQ(reader.readInt64(QStringLiteral("[1][1]")), 6);
    EXPECT_EQ(reader.readInt64(QStringLiteral("length")), 2);
    EXPECT_FALSE(reader.hasErrors()) << qPrintable(errorText(reader));
}

TEST(JsonReaderTest, ContainersWhereATextIsExpectedAreErrors)
{
    // Types 4 and 5 are Array and Object. Optional does not excuse them, since the value is
    // present but has no text form.
    JsonReader reader(R"({"arr": [], "obj": {}})");
    EXPECT_EQ(reader.readString(QStringLiteral("arr"), JsonReader::Optional), QString());
    EXPECT_EQ(reader.readString(QStringLiteral("obj"), JsonReader::Optional), QString());
    // Only the type error is recorded; no "is required" error follows it.
    EXPECT_EQ(reader.readInt64(QStringLiteral("obj")), 0);
    EXPECT_EQ(reader.errors().texts(),
              (QStringList{QStringLiteral("Unexpected QJsonValue::Type: 4"), QStringLiteral("Unexpected QJsonValue::Type: 5"),
                           QStringLiteral("Unexpected QJsonValue::Type: 5")}));
}

TEST(JsonReaderTest, ReadsIntegersExactly)
{
    // The table holds both ends of the qint64 range, numbers written as strings, and values that
    // are no integers.
    JsonReader reader(R"({"s": "12345678901", "small": 123456, "big": 12345678901, "max": 9223372036854775807,
                          "neg": -9223372036854775808, "frac": 1.5, "huge": 1e30, "word": "12x", "sp": " 42 "})");
    EXPECT_EQ(reader.readInt64(QStringLiteral("s")), Q_INT64_C(12345678901));
    EXPECT_EQ(reader.readInt64(QStringLiteral("small")), 123456);
    EXPECT_EQ(reader.readInt64(QStringLiteral("big")), Q_INT64_C(12345678901));
    // A double has 53 bits of precision and would turn this number into 9223372036854775808, so
    // the value must not pass through one.
    EXPECT_EQ(reader.readInt64(QStringLiteral("max")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(reader.readInt64(QStringLiteral("neg")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(reader.readInt64(QStringLiteral("sp")), 42);
    // As text, a large integer keeps its digits and does not switch to an exponent form.
    EXPECT_EQ(reader.readString(QStringLiteral("big"), JsonReader::NotBlank), QStringLiteral("12345678901"));
    EXPECT_FALSE(reader.hasErrors()) << qPrintable(errorText(reader));

    // A failed read returns 0, which is also a valid value, so callers have to look at the errors.
    // The message quotes the number as converted to text: 1e30 in the input appears as 1e+30.
    EXPECT_EQ(reader.readInt64(QStringLiteral("frac")), 0);
    EXPECT_EQ(reader.readInt64(QStringLiteral("huge")), 0);
    EXPECT_EQ(reader.readInt64(QStringLiteral("word")), 0);
    EXPECT_EQ(reader.readInt64(QStringLiteral("absent")), 0);
    EXPECT_EQ(reader.errors().texts(),
              (QStringList{QStringLiteral("Cannot parse qint64: \"1.5\""), QStringLiteral("Cannot parse qint64: \"1e+30\""),
                           QStringLiteral("Cannot parse qint64: \"12x\""), QStringLiteral("The \"absent\" is required")}));
}

TEST(JsonReaderTest, ErrorsJoinInOneText)
{
    // An empty list still prints its name and brackets; entries are joined by a semicolon and a
    // blank.
    JsonReaderErrors errors;
    EXPECT_EQ(errors.toString(), QStringLiteral("JsonReaderErrors[]"));
    errors.add(QStringLiteral("E1"));
    errors.add(QStringLiteral("E2"));
    EXPECT_EQ(errors.toString(), QStringLiteral("JsonReaderErrors[E1; E2]"));
}

TEST(JsonReaderTest, UnknownReadModeIsRecorded)
{
    JsonReader reader(R"({"k": "v"})");
    // 7 is no enumerator. The reader records that and returns an empty string, although the key
    // exists and holds "v".
    EXPECT_EQ(reader.readString(QStringLiteral("k"), static_cast<JsonReader::StringReadMode>(7)), QString());
    EXPECT_EQ(reader.errors().texts(), QStringList{QStringLiteral("Unhandled StringReadMode: 7")});
}

}  // namespace

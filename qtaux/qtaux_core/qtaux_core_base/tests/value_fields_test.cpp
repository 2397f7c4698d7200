/*
 * Declares small classes through the field-list macros and checks what these generate:
 * constructor, accessors, null state and text. A list of F rows is written once per class and
 * serves both the macro inside the class and the one after it that defines toString(), so the
 * order of the rows is also the order of the constructor arguments and of the printed fields. The
 * static assertions check the signatures while compiling, the rest runs as ordinary tests.
 */
#include "value_fields.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// The Name style asks no more of a type than name(), and prints its result under the label
// m_colour.name().
struct FieldsTestColour {
    QString name() const { return QStringLiteral("Green"); }
};

// The Text style prints the result of toString() under the bare label m_point, without a method
// suffix.
struct FieldsTestPoint {
    QString toString() const { return QStringLiteral("Point[1x2]"); }
};

// One field of every print style.
class FieldsTestSample
{
// A row gives type, name, default in braces and print style. Empty braces stand for the type's own
// empty value, such as false for a bool.
#define FieldsTestSample_FIELDS(F)                                                                                     \
    F(qint64, id, {-1}, Value)                                                                                         \
    F(QString, secret, {}, Hidden)                                                                                     \
    F(QString, text, {}, Length)                                                                                       \
    F(FieldsTestColour, colour, {}, Name)                                                                              \
    F(FieldsTestPoint, point, {}, Text)                                                                                \
    F(bool, isOn, {}, Value)                                                                                           \
    F(QByteArray, bytes, {}, Value)                                                                                    \
    F(QList<qint64>, ids, {}, Value)                                                                                   \
    F(FlatSet<qint64>, idSet, {}, Value)
    TESMAR_VALUE_FIELDS(FieldsTestSample)
};

TESMAR_VALUE_TO_STRING_FROM_FIELDS(FieldsTestSample)

class FieldsTestSingle
{
// A single field is a case of its own, because a constructor with one argument could otherwise
// serve as an implicit conversion.
#define FieldsTestSingle_FIELDS(F) F(QString, name, {}, Value)
    TESMAR_VALUE_FIELDS(FieldsTestSingle)
};

TESMAR_VALUE_TO_STRING_FROM_FIELDS(FieldsTestSingle)

// No null flag: the default holds the listed defaults, and the text has no Null form.
class FieldsTestPlain
{
#define FieldsTestPlain_FIELDS(F)                                                                                      \
    F(int, count, {-1}, Value)                                                                                         \
    F(QSize, size, {QSize(-1, -1)}, Value)
    TESMAR_PLAIN_VALUE_FIELDS(FieldsTestPlain)

public:
    // Declared by hand in the plain form; the macro after the class supplies the body from the
    // same rows.
    QString toString() const;
};

TESMAR_PLAIN_TO_STRING_FROM_FIELDS(FieldsTestPlain)

template <typename T>
constexpr bool fieldsTestHasIsNull = requires(const T &value)
{
    // Where this call would not compile the constant is just false, so the absence of the method
    // can be asserted without breaking the build.
    value.isNull();
};

} // namespace

TEST(ValueFieldsTest, TextFollowsEachLabel)
{
    const FieldsTestSample sample(7, QStringLiteral("hunter2"), QStringLiteral("hello"), FieldsTestColour(),
                                  FieldsTestPoint(), true, QByteArray("\x01\xab", 2), QList<qint64>{3, 1},
                                  FlatSet<qint64>(QList<qint64>{5, 2, 5}));
    // The hidden field leaves out its label as well as its value, and hello appears only as its
    // length 5. The list keeps its order {3,1}, while the set built from 5, 2, 5 prints sorted and
    // without the duplicate as {2,5}.
    EXPECT_EQ(sample.toString(),
              QStringLiteral("FieldsTestSample[m_id=7, m_text.length()=5, m_colour.name()=Green, "
                             "m_point=Point[1x2], m_isOn=true, m_bytes=01ab, m_ids={3,1}, "
                             "m_idSet={2,5}]"));
    // Checked apart from the full text, so the hidden value stays barred even if the expected text
    // above is rewritten.
    EXPECT_FALSE(sample.toString().contains(QStringLiteral("hunter2")));
    EXPECT_EQ(FieldsTestSample().toString(), QStringLiteral("FieldsTestSample[Null]"));
}

TEST(ValueFieldsTest, NullValueTakesTheListedDefaults)
{
    const FieldsTestSample none;
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.id(), -1);
    EXPECT_FALSE(none.isOn());
    EXPECT_TRUE(none.ids().isEmpty());

    const FieldsTestSingle single(QStringLiteral("a"));
    EXPECT_FALSE(single.isNull());
    EXPECT_EQ(single.name(), QStringLiteral("a"));
    EXPECT_EQ(single.toString(), QStringLiteral("FieldsTestSingle[m_name=a]"));
    // Numbers are given by value, everything else by const reference; one argument makes the constructor explicit.
    static_assert(std::is_same_v<decltype(none.id()), qint64>);
    static_assert(std::is_same_v<decltype(none.text()), const QString &>);
    static_assert(!std::is_convertible_v<QString, FieldsTestSingle>);
}

TEST(ValueFieldsTest, PlainRecordHasNoNullForm)
{
    // The first half shows that the probe can find isNull() at all; without it, a probe that is
    // always false would pass.
    static_assert(fieldsTestHasIsNull<FieldsTestSingle> && !fieldsTestHasIsNull<FieldsTestPlain>);
    // With no null form, a default record prints its listed defaults like any other values.
    EXPECT_EQ(FieldsTestPlain().toString(), QStringLiteral("FieldsTestPlain[m_count=-1, m_size=QSize[-1x-1]]"));
    const FieldsTestPlain plain(3, QSize(640, 480));
    EXPECT_EQ(plain.count(), 3);
    EXPECT_EQ(plain.size(), QSize(640, 480));
    EXPECT_EQ(plain.toString(), QStringLiteral("FieldsTestPlain[m_count=3, m_size=QSize[640x480]]"));
}

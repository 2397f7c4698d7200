#include "value_fields.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

struct FieldsTestColour {
    QString name() const { return QStringLiteral("Green"); }
};

struct FieldsTestPoint {
    QString toString() const { return QStringLiteral("Point[1x2]"); }
};

// One field of every print style.
class FieldsTestSample
{
#define FieldsTestSample_FIELDS(F)                                                                                     \
    F(qint64, id, {-1}, "m_id")                                                                                        \
    F(QString, secret, {}, "")                                                                                         \
    F(QString, text, {}, "m_text.length()")                                                                            \
    F(FieldsTestColour, colour, {}, "m_colour.name()")                                                                 \
    F(FieldsTestPoint, point, {}, "m_point.toString()")                                                                \
    F(bool, isOn, {}, "m_isOn")                                                                                        \
    F(QByteArray, bytes, {}, "m_bytes")                                                                                \
    F(QList<qint64>, ids, {}, "m_ids")                                                                                 \
    F(FlatSet<qint64>, idSet, {}, "m_idSet")
    TESMAR_VALUE_FIELDS(FieldsTestSample)
};

TESMAR_VALUE_TO_STRING_FROM_FIELDS(FieldsTestSample)

class FieldsTestSingle
{
#define FieldsTestSingle_FIELDS(F) F(QString, name, {}, "m_name")
    TESMAR_VALUE_FIELDS(FieldsTestSingle)
};

TESMAR_VALUE_TO_STRING_FROM_FIELDS(FieldsTestSingle)

} // namespace

TEST(ValueFieldsTest, TextFollowsEachLabel)
{
    const FieldsTestSample sample(7, QStringLiteral("hunter2"), QStringLiteral("hello"), FieldsTestColour(),
                                  FieldsTestPoint(), true, QByteArray("\x01\xab", 2), QList<qint64>{3, 1},
                                  FlatSet<qint64>(QList<qint64>{5, 2, 5}));
    EXPECT_EQ(sample.toString(), QStringLiteral("FieldsTestSample[m_id=7, m_text.length()=5, m_colour.name()=Green, "
                                                "m_point=Point[1x2], m_isOn=true, m_bytes=01ab, m_ids={3,1}, "
                                                "m_idSet={2,5}]"));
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

/*
 * Pins down the byte form of discussion charts, from complete charts to the nested maps inside
 * them, and the naming of user property keys. Round trips and an exact hex dump cover what is
 * written, while hand-built argument lists feed the reader input that is unsorted, repeated,
 * truncated or of the wrong type. Log captures check that unreadable bytes are reported once and
 * that valid or empty bytes are not reported.
 */
#include "arg_list.h"
#include "discussion_chart_serializer.h"
#include "log_capture.h"
#include "user_property_key.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Compares part by part, so a failure shows which part of the chart differs.
void expectSameChart(const DiscussionChart &actual, const DiscussionChart &expected)
{
    EXPECT_EQ(actual.isNull(), expected.isNull());
    EXPECT_EQ(actual.roomId(), expected.roomId());
    EXPECT_EQ(actual.topLevelTextMessageIds(), expected.topLevelTextMessageIds());
    EXPECT_EQ(actual.discussionTextMessageIdsByTopLevelTextMessageId(),
              expected.discussionTextMessageIdsByTopLevelTextMessageId());
    EXPECT_EQ(actual.createdUtcMillisByTextMessageId(), expected.createdUtcMillisByTextMessageId());
}

// Lets a test choose each element itself, and so build bytes with repeated ids or missing
// elements.
QByteArray argBytes(const std::function<void(ArgList &)> &fill)
{
    ArgList args;
    fill(args);
    return args.toByteArray();
}

} // namespace

TEST(DiscussionChartSerializer, RoundTripsAChart)
{
    // Room 9 has top-level messages 1 and 4; message 4 has the discussion 5 and 6, and all four
    // messages have a creation time.
    const DiscussionChart chart(9, {1, 4}, {{4, {5, 6}}}, {{1, 100}, {4, 200}, {5, 300}, {6, 400}});
    LogCapture log;
    expectSameChart(DiscussionChart::fromByteArray(chart.toByteArray()), chart);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(DiscussionChartSerializer, WritesTheExactByteForm)
{
    const DiscussionChart chart(9, {1}, {}, {{1, 100}});
    // Numbers are little-endian. 08 precedes an eight-byte integer, 12 a list with a four-byte
    // count, and 18 a byte array with a four-byte length. The last length, hex 12, is 18 bytes:
    // two integers of one tag byte and eight value bytes each. Hex 64 is the time 100.
    EXPECT_EQ(DiscussionChartSerializer::toByteArray(chart).toHex(),
              "08" "0900000000000000"
              "12" "01000000" "0100000000000000"
              "18" "00000000"
              "18" "12000000" "08" "0100000000000000" "08" "6400000000000000");
    // The null chart has no bytes at all, whereas a chart without discussions still writes its
    // four elements and must come back non-null.
    EXPECT_TRUE(DiscussionChartSerializer::toByteArray(DiscussionChart()).isEmpty());
    const DiscussionChart read = DiscussionChartSerializer::fromByteArray(chart.toByteArray());
    EXPECT_FALSE(read.isNull());
    EXPECT_TRUE(read.discussionTextMessageIdsByTopLevelTextMessageId().isEmpty());
}

TEST(DiscussionChartSerializer, ListsAreSortedAndDeduplicatedWhenRead)
{
    // A discussion map alternates a top-level id with the list of its messages. Here message 4
    // gets 6, 5, 5, which must be read as 5, 6.
    const QByteArray discussions = argBytes([](ArgList &a) {
        a.appendInt64(4);
        a.appendInt64List({6, 5, 5});
    });
    const QByteArray bytes = argBytes([&](ArgList &a) {
        a.appendInt64(9);
        a.appendInt64List({4, 1, 4});
        a.appendByteArray(discussions);
        // Empty bytes stand for a map without entries, so this chart has no creation times.
        a.appendByteArray(QByteArray());
    });
    const DiscussionChart chart = DiscussionChart::fromByteArray(bytes);
    EXPECT_EQ(chart.topLevelTextMessageIds(), (FlatSet<qint64>{1, 4}));
    EXPECT_EQ(chart.discussionTextMessageIds(4).values(), (QList<qint64>{5, 6}));
}

TEST(DiscussionChartSerializer, UnreadableBytesGiveTheNullChartWithOneCriticalLine)
{
    // A creation map is a flat run of id and time pairs: this one says message 1 was created at
    // 100. The truncated one below ends after the id.
    const QByteArray goodMap = argBytes([](ArgList &a) {
        a.appendInt64(1);
        a.appendInt64(100);
    });
    const QByteArray truncatedMap = argBytes([](ArgList &a) { a.appendInt64(1); });
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    // The first three cases keep the other elements readable, so each exercises one particular
    // failure in the outer list or a nested map.
    const Case cases[] = {
        {"third element not a ByteArray", argBytes([&](ArgList &a) {
             a.appendInt64(9);
             a.appendInt64List({1});
             a.appendInt64(7);
             a.appendByteArray(goodMap);
         })},
        {"creation map missing its time", argBytes([&](ArgList &a) {
             a.appendInt64(9);
             a.appendInt64List({1});
             a.appendByteArray(QByteArray());
             a.appendByteArray(truncatedMap);
         })},
        {"discussion map holds no ArgList", argBytes([&](ArgList &a) {
             a.appendInt64(9);
             a.appendInt64List({1});
             a.appendByteArray(QByteArray("\x63\x01", 2));
             a.appendByteArray(goodMap);
         })},
        {"only a room id", argBytes([](ArgList &a) { a.appendInt64(9); })},
        {"no ArgList at all", QByteArray("\x08\x01\x02", 3)},
    };
    for (const Case &c : cases) {
        LogCapture log;
        EXPECT_TRUE(DiscussionChart::fromByteArray(c.bytes).isNull()) << c.what;
        // Together the two counts demand one critical line and nothing beside it, so a failure in
        // a nested map must not be reported again by the outer reader.
        EXPECT_EQ(log.criticalCount(), 1) << c.what;
        EXPECT_EQ(log.lines().size(), 1) << c.what;
    }
    {
        // The reader's error text is a text value of the line.
        LogCapture log;
        // The returned chart is ignored because only the log matters here. QDebug puts a QString
        // in quotes, hence the quotes inside the expected text.
        DiscussionChart::fromByteArray(QByteArray("\x08\x01\x02", 3));
        EXPECT_EQ(log.singleCritical(), "\"Cannot create ArgList from QByteArray\"");
    }
    // Empty bytes are what the null chart writes, so reading them is no error and logs nothing.
    LogCapture log;
    EXPECT_TRUE(DiscussionChart::fromByteArray(QByteArray()).isNull());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(DiscussionChartSerializer, NestedMapReaderLeavesTheTargetAloneOnFailure)
{
    // Starts with an entry so that a reader which cleared or partly filled the target before
    // failing would be noticed.
    QMap<qint64, qint64> times{{1, 1}};
    LogCapture log;
    EXPECT_FALSE(DiscussionChartSerializer::fromByteArray(argBytes([](ArgList &a) { a.appendInt64(3); }), &times));
    EXPECT_EQ(times, (QMap<qint64, qint64>{{1, 1}}));
    EXPECT_EQ(log.criticalCount(), 1);

    // Id 2 comes twice, and the later time 21 must win over 20. The earlier entry for id 1 must
    // vanish too: a successful read replaces the target instead of merging into it.
    const QByteArray repeated = argBytes([](ArgList &a) {
        a.appendInt64(2);
        a.appendInt64(20);
        a.appendInt64(2);
        a.appendInt64(21);
    });
    EXPECT_TRUE(DiscussionChartSerializer::fromByteArray(repeated, &times));
    EXPECT_EQ(times, (QMap<qint64, qint64>{{2, 21}}));
    // Success with empty bytes also replaces the content, so the entry left by the previous read
    // has to go.
    EXPECT_TRUE(DiscussionChartSerializer::fromByteArray(QByteArray(), &times));
    EXPECT_TRUE(times.isEmpty());
}

TEST(UserPropertyKey, NamesNumbersAndCatchAll)
{
    EXPECT_EQ(UserPropertyKey(UserPropertyKey::UserAvatar).name(), "UserAvatar");
    EXPECT_EQ(UserPropertyKey::fromInt(14), UserPropertyKey(UserPropertyKey::PersonalGlobalPermissions));
    ASSERT_EQ(UserPropertyKey::allValues().size(), 18);
    // The keys are numbered 0 to 17 without gaps, and each value's position in the list equals its
    // number.
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(UserPropertyKey::allValues().at(i).toInt(), i);
    // The order is not alphabetical, or FirstName would come before Title.
    EXPECT_LT(UserPropertyKey(UserPropertyKey::Title), UserPropertyKey(UserPropertyKey::FirstName));

    LogCapture log;
    // 18 is the first number past the last key, so it must fall back to Undefined with one
    // critical line.
    EXPECT_EQ(UserPropertyKey::fromInt(18), UserPropertyKey(UserPropertyKey::Undefined));
    EXPECT_EQ(log.singleCritical(), "Unexpected intValue: 18");
}

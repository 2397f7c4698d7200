/*
 * Checks the optional properties attached to a text message and their byte form, an ArgMap record
 * with keys 1 to 9. Writing puts down each of the nine keys, even for default values, while
 * reading falls back key by key when a value is absent, of the wrong type or out of range, and
 * gives a default object when the record as a whole cannot be parsed. A second reader extracts
 * just the read marks from the same bytes and must agree with the full reader. The nested values,
 * read marks and meeting times, have fixed-width forms that are tested on their own.
 */
#include "arg_map.h"
#include "log_capture.h"
#include "props_bytes.h"
#include "text_message_properties.h"

#include <gtest/gtest.h>

namespace {

// Gives each of the nine properties a value other than its default, so a field lost in writing or
// reading makes the round trip fail. Extend it when a property is added. User ids are passed in
// descending order on purpose, as both containers return them ascending.
TextMessageProperties fullProperties()
{
    TextMessageProperties properties;
    properties.setPriority(TextMessagePriority(TextMessagePriority::Blocker));
    properties.setLastEditedUtcMillis(1700000000123);
    properties.setTextMessageReadTimestamps(TextMessageReadTimestamps{{5, 1000}, {2, 3000}});
    properties.setIssueType(IssueType(IssueType::Bug));
    properties.setIssueStatus(IssueStatus(IssueStatus::Declined));
    properties.setIssueAssignees(FlatSet<qint64>{9, 3});
    properties.setDateTimeDuration(DateTimeDuration(1700000000000, 3600000));
    properties.setRepliedToTextMessageId(77);
    TextMessageUserReactions reactions;
    reactions.setUserReaction(4, "ok");
    properties.setUserReactions(reactions);
    return properties;
}

} // namespace

TEST(TextMessageProperties, DefaultsWriteAllNineKeys)
{
    LogCapture log;
    // The whole test expects silence: neither defaults, empty input nor the two unreadable bytes
    // at the end may log anything.
    const QByteArray bytes = TextMessageProperties().toByteArray();
    EXPECT_EQ(recordKeys(bytes), keyRange(1, 9));
    ArgMap map;
    ASSERT_TRUE(ArgMap::fromByteArray(bytes, &map));
    // The second argument is the value returned if the key cannot be read. Here and below it
    // differs from the expected one, so an absent key cannot pass for a default.
    EXPECT_EQ(map.int8Value(1, 0), 3);
    EXPECT_EQ(map.byteArrayValue(3, "x"), QByteArray());
    EXPECT_EQ(map.int8Value(4, 0), 1);
    EXPECT_EQ(map.int8Value(5, 0), 1);
    EXPECT_EQ(map.byteArrayValue(7, "x"), QByteArray());
    EXPECT_EQ(map.int64Value(8, 0), -1);
    EXPECT_EQ(map.byteArrayValue(9, "x"), QByteArray());
    EXPECT_EQ(TextMessageProperties::fromByteArray(bytes), TextMessageProperties());
    EXPECT_EQ(TextMessageProperties::fromByteArray(QByteArray()), TextMessageProperties());
    EXPECT_EQ(TextMessageProperties::fromByteArray(hexBytes("01 02")), TextMessageProperties());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(TextMessageProperties, FullRecordRoundTrips)
{
    const TextMessageProperties properties = fullProperties();
    const QByteArray bytes = properties.toByteArray();
    const TextMessageProperties read = TextMessageProperties::fromByteArray(bytes);
    EXPECT_EQ(read, properties);
    // Writing what was read gives identical bytes, so repeated loading and saving does not alter a
    // stored record.
    EXPECT_EQ(read.toByteArray(), bytes);
    EXPECT_EQ(read.userReactions().groups().size(), 1);
    // The short reader gets the whole record, not just the value of key 3, and returns the marks
    // sorted by user id.
    EXPECT_EQ(TextMessageProperties::textMessageReadTimestampsFromByteArray(bytes),
              (TextMessageReadTimestamps{{2, 3000}, {5, 1000}}));
    // Unreadable and empty input both give no marks.
    EXPECT_TRUE(TextMessageProperties::textMessageReadTimestampsFromByteArray(hexBytes("ff")).isEmpty());
    EXPECT_TRUE(TextMessageProperties::textMessageReadTimestampsFromByteArray(QByteArray()).isEmpty());

    // A change in one field must be enough for inequality.
    TextMessageProperties changed = properties;
    changed.setRepliedToTextMessageId(78);
    EXPECT_NE(changed, properties);
}

TEST(TextMessageProperties, ReadMarksByteForm)
{
    const TextMessageReadTimestamps marks{{5, 1000}, {2, 3000}};
    const QByteArray bytes = TextMessageReadTimestamps::toByteArray(marks);
    // Each mark takes 16 bytes: the user id, then the time, both as 64-bit little-endian numbers.
    // User 2 comes first although it was passed second, and its time 3000 is 0x0BB8, hence B8 0B.
    EXPECT_EQ(bytes, hexBytes("0200000000000000 B80B000000000000 0500000000000000 E803000000000000"));
    // Eight extra bytes are half a mark and are ignored.
    EXPECT_EQ(TextMessageReadTimestamps::fromByteArray(bytes + QByteArray(8, '\x01')), marks);
    // 31 of 32 bytes leave one whole mark and 15 bytes over, so only user 2 survives.
    EXPECT_EQ(TextMessageReadTimestamps::fromByteArray(bytes.left(31)), (TextMessageReadTimestamps{{2, 3000}}));
    // User 7 appears twice, with times 1 and 2. One entry remains, with the time of the later
    // pair.
    EXPECT_EQ(TextMessageReadTimestamps::fromByteArray(
                  hexBytes("0700000000000000 0100000000000000 0700000000000000 0200000000000000")),
              (TextMessageReadTimestamps{{7, 2}}));
    EXPECT_EQ(TextMessageReadTimestamps::userIds(marks), (QList<qint64>{2, 5}));
    EXPECT_EQ(TextMessageReadTimestamps::toString(marks), "TextMessageReadTimestamps[2:3000, 5:1000]");
    EXPECT_EQ(TextMessageReadTimestamps::toString({}), "TextMessageReadTimestamps[]");
}

TEST(TextMessageProperties, MeetingValueLengths)
{
    // A negative start and a duration with eight different bytes reveal a wrong sign, width or
    // byte order.
    const DateTimeDuration meeting(-5, 0x0102030405060708);
    EXPECT_EQ(meeting.toByteArray(), hexBytes("FBFFFFFFFFFFFFFF 0807060504030201"));
    EXPECT_EQ(DateTimeDuration::fromByteArray(meeting.toByteArray()), meeting);
    EXPECT_TRUE(DateTimeDuration().toByteArray().isEmpty());
    // Only 16 bytes make a value. Length 0 is the regular form of the null value and stays silent,
    // while 15 and 17 also give null but log the length.
    for (int length : {0, 15, 17}) {
        LogCapture log;
        EXPECT_TRUE(DateTimeDuration::fromByteArray(QByteArray(length, 'a')).isNull()) << length;
        if (length == 0)
            EXPECT_TRUE(log.lines().isEmpty());
        else
            EXPECT_EQ(log.single(), QStringLiteral("Wrong serializedForm.length() %1").arg(length));
    }
    EXPECT_EQ(DateTimeDuration().toDebugString(), "DateTimeDuration[Null]");
    // Start and end are compared separately, leaving the text inside the parentheses open.
    EXPECT_TRUE(DateTimeDuration(0, 60).toDebugString().startsWith("DateTimeDuration[m_dateTimeUtcMillis=0 ("));
    EXPECT_TRUE(DateTimeDuration(0, 60).toDebugString().endsWith("), m_durationMillis=60]"));
}

TEST(TextMessageProperties, FallbacksOfSingleKeys)
{
    ArgMap map;
    // The four keys are damaged in different ways, yet the record still parses, so each key falls
    // back by itself and the good assignees survive.
    map.insertInt8(1, 9);                     // no such priority
    map.insertInt64List(6, {9, 3, 9});        // unsorted, repeated
    map.insertString(2, "not a time");        // wrong type
    map.insertByteArray(3, QByteArray(20, 0)); // incomplete tail
    LogCapture log;
    const TextMessageProperties read = TextMessageProperties::fromByteArray(map.toByteArray());
    EXPECT_EQ(read.priority(), TextMessagePriority(TextMessagePriority::Normal));
    // Just the unknown priority is logged; the wrong type under key 2 and the odd length under key
    // 3 pass quietly.
    EXPECT_EQ(log.single(), "Unexpected value: 9");
    EXPECT_EQ(read.issueAssignees().values(), (QList<qint64>{3, 9}));
    EXPECT_EQ(read.lastEditedUtcMillis(), 0);
    // Key 8 was not inserted, so the default -1 applies.
    EXPECT_EQ(read.repliedToTextMessageId(), -1);
    // Twenty zero bytes hold one full mark, user 0 at time 0, and four bytes that are dropped.
    EXPECT_EQ(read.textMessageReadTimestamps(), (TextMessageReadTimestamps{{0, 0}}));
}

TEST(TextMessageProperties, ReadMarksReaderAgreesWithTheFullReader)
{
    const QByteArray full = fullProperties().toByteArray();
    // Builds a record with a single key, so that two results can be joined to repeat a key, which
    // one ArgMap written once would not show.
    const auto record = [](qint16 key, const ArgList &value) {
        ArgMap map;
        map.insert(key, value);
        return map.toByteArray();
    };
    const auto marks = [&](const TextMessageReadTimestamps &timestamps) {
        return record(3, ArgMap::byteArrayValue(TextMessageReadTimestamps::toByteArray(timestamps)));
    };
    // The expected marks hold for both readers. In the repeated-key case the second value replaces
    // the first, giving only user 2, not a merge of users 1 and 2.
    const struct
    {
        QByteArray bytes;
        TextMessageReadTimestamps expected;
        const char *why;
    } cases[] = {
        {full, {{2, 3000}, {5, 1000}}, "whole record"},
        {full + hexBytes("04 0a 00 18 00 00 00 00"), {}, "a broken pair after the marks refuses the record"},
        {hexBytes("04 0a 00 18 00 00 00 00") + full, {}, "a broken pair before the marks"},
        {marks({{1, 10}}) + marks({{2, 20}}), {{2, 20}}, "the last pair of the key wins"},
        {record(3, ArgMap::int64Value(7)), {}, "marks of another type"},
        {record(9, ArgMap::byteArrayValue(TextMessageReadTimestamps::toByteArray({{1, 10}}))), {}, "no marks"},
        {full.left(full.size() - 1), {}, "cut short"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const TextMessageReadTimestamps read = TextMessageProperties::textMessageReadTimestampsFromByteArray(c.bytes);
        EXPECT_EQ(read, c.expected);
        // Guards against the short reader stopping once it has found the marks: it must also
        // refuse a record whose damage lies behind them, as the full reader does.
        EXPECT_EQ(read, TextMessageProperties::fromByteArray(c.bytes).textMessageReadTimestamps());
    }
}

TEST(TextMessageProperties, DebugText)
{
    EXPECT_EQ(TextMessageProperties().toString(),
              "TextMessageProperties[m_priority.name()=Normal, m_lastEditedUtcMillis=0, "
              "m_textMessageReadTimestamps=TextMessageReadTimestamps[], m_issueType.name()=Task, "
              "m_issueStatus.name()=Backlog, m_issueAssignees={}, "
              "m_dateTimeDuration.toDebugString()=DateTimeDuration[Null], m_repliedToTextMessageId=-1]");
    // The reaction text "ok" must not be printed. The search covers the whole output, so a new
    // field name containing these letters would also fail here.
    EXPECT_FALSE(fullProperties().toString().contains("ok"));
}

/*
 * Checks single text messages, the id-ordered set that holds them, and the chart that tracks which
 * messages of a room are top-level and which belong to a discussion. A message with a positive
 * parent id is a discussion message, and the chart files it under that parent. The chart is
 * changed by passing whole messages to its insert and delete functions, which use their ids, room
 * and creation time. It accepts messages in any of the orders tried here, even a reply before its
 * parent, but refuses other rooms and the null chart.
 */
#include "discussion_chart.h"
#include "log_capture.h"
#include "text_message_set.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// Builds a message from user 2 with default properties. The created and last modified times are
// the same, and parent id 0 makes it top-level unless a test says otherwise.
TextMessage message(qint64 id, qint64 parentId = 0, qint64 roomId = 6, qint64 createdUtcMillis = 0,
                    const QString &text = QStringLiteral("hi"))
{
    return TextMessage(id, 2, roomId, parentId, TextMessageType::Regular, TextMarkupType::TextPlain, text,
                       TextMessageProperties(), createdUtcMillis, createdUtcMillis);
}

// Lists ids in iteration order, so comparing the result checks order and duplicates as well as
// content.
QList<qint64> idsOf(const TextMessageSet &set)
{
    QList<qint64> ids;
    for (const TextMessage &m : set)
        ids.append(m.textMessageId());
    return ids;
}

} // namespace

TEST(TextMessage, DiscussionAndIdentity)
{
    EXPECT_FALSE(message(1, 0).isDiscussionTextMessage());
    EXPECT_TRUE(message(1, 7).isDiscussionTextMessage());
    // A negative parent id does not make a discussion message, so testing for nonzero would be
    // wrong.
    EXPECT_FALSE(message(1, -3).isDiscussionTextMessage());

    // Differs from message(1, 7) in text, type and both times but in none of its ids, so it still
    // counts as the same message after an edit.
    TextMessage edited = message(1, 7, 6, 100, QStringLiteral("other"));
    edited.setTextMessageType(TextMessageType::Issue);
    edited.setLastModifiedUtcMillis(900);
    EXPECT_TRUE(edited.hasSameIds(message(1, 7)));
    // A different parent breaks the match, and so does a different room on the next line.
    EXPECT_FALSE(message(1, 7).hasSameIds(message(1, 8)));
    EXPECT_FALSE(message(1, 7, 6).hasSameIds(message(1, 7, 5)));
}

TEST(TextMessage, InequalityComparesEveryFieldWithTheNullFlag)
{
    const TextMessage a = message(1);
    EXPECT_FALSE(a != message(1));
    EXPECT_TRUE(a != message(1, 0, 6, 0, QStringLiteral("x")));

    // A null message and a non-null one holding the null message's values differ only by the flag.
    const TextMessage nonNullDefaults(0, 0, 0, 0, TextMessageType::Regular, TextMarkupType::TextPlain, QString(),
                                      TextMessageProperties(), 0, 0);
    EXPECT_TRUE(TextMessage() != nonNullDefaults);

    TextMessageProperties properties;
    properties.setPriority(TextMessagePriority::High);
    // Repeats the values of message(1) except for the priority, so the difference can only come
    // from the properties.
    const TextMessage withProperties(1, 2, 6, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                     QStringLiteral("hi"), properties, 0, 0);
    EXPECT_TRUE(a != withProperties);
}

TEST(TextMessage, MarkAsModifiedLeavesOnlyTheChangingUserAsReader)
{
    TextMessageProperties properties;
    // Three earlier readers, none of them the user who makes the change below. Their marks must
    // go, because they have not read the modified message.
    properties.setTextMessageReadTimestamps(TextMessageReadTimestamps({{1, 10}, {2, 20}, {3, 30}}));
    properties.setLastEditedUtcMillis(55);
    TextMessage m(1, 2, 6, 0, TextMessageType::Regular, TextMarkupType::TextPlain, QStringLiteral("hi"), properties, 1,
                  1);
    // Taken before the call, as a lower bound: the new time comes from the system clock and cannot
    // be predicted exactly.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    m.markAsModifiedBy(9);
    EXPECT_GE(m.lastModifiedUtcMillis(), before);
    // The marks of users 1, 2 and 3 are replaced by one for user 9, carrying exactly the new
    // modification time rather than a second clock reading.
    EXPECT_EQ(m.properties().textMessageReadTimestamps(), TextMessageReadTimestamps({{9, m.lastModifiedUtcMillis()}}));
    // The last edited time is a separate value and stays at 55; a modification is not necessarily
    // an edit.
    EXPECT_EQ(m.properties().lastEditedUtcMillis(), 55);
}

TEST(TextMessage, SettersKeepANullMessageNull)
{
    // Setters store their values, as the text read back shows, but do not clear the null flag. A
    // usable message has to come from the full constructor.
    TextMessage m;
    m.setText(QStringLiteral("x"));
    m.setTextMarkupType(TextMarkupType::TextHtml);
    m.setTextMessageType(TextMessageType::Meeting);
    m.setLastModifiedUtcMillis(5);
    EXPECT_TRUE(m.isNull());
    EXPECT_EQ(m.text(), "x");
}

TEST(TextMessage, DebugText)
{
    EXPECT_EQ(TextMessage().toString(), "TextMessage[Null]");
    // The message text appears only as its length, 2 for "hi", not as content.
    const QString text = message(4, 3, 6, 100).toString();
    EXPECT_TRUE(text.startsWith("TextMessage[m_textMessageId=4, m_userId=2, m_roomId=6, m_parentTextMessageId=3, "
                                "m_textMessageType.name()=Regular, m_textMarkupType.name()=TextPlain, m_text.length()=2, "
                                "m_properties=TextMessageProperties["))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("], m_createdUtcMillis=100, m_lastModifiedUtcMillis=100]")) << text.toStdString();

    EXPECT_EQ(TextMessageSet().toString(), "TextMessageSet[]");
    // A null message is still an element: the set holding it is not printed like the empty set.
    EXPECT_EQ(TextMessageSet(TextMessage()).toString(), "TextMessageSet[TextMessage[Null]]");
}

TEST(TextMessageSet, NormalizesAndInsertsInIdOrder)
{
    // The constructor sorts its input and drops the repeated id 5.
    EXPECT_EQ(idsOf(TextMessageSet({message(5), message(3), message(5), message(1)})), (QList<qint64>{1, 3, 5}));

    TextMessageSet set;
    // The inserts cover the separate positions: into an empty set, then at the front, at the end
    // and in the middle.
    set.insert(message(3));
    EXPECT_EQ(idsOf(set), (QList<qint64>{3}));
    set.insert(message(1));
    set.insert(message(5));
    set.insert(message(4));
    EXPECT_EQ(idsOf(set), (QList<qint64>{1, 3, 4, 5}));
    // An id already present is replaced in place, first at the end and then in the middle, so the
    // set stays at four elements.
    set.insert(message(5, 0, 6, 0, QStringLiteral("last replaced")));
    set.insert(message(3, 0, 6, 0, QStringLiteral("middle replaced")));
    EXPECT_EQ(idsOf(set), (QList<qint64>{1, 3, 4, 5}));
    // at() takes a position, not an id: position 3 holds id 5 and position 1 holds id 3.
    EXPECT_EQ(set.at(3).text(), "last replaced");
    EXPECT_EQ(set.at(1).text(), "middle replaced");
}

TEST(DiscussionChart, RecordsTopLevelAndDiscussionMessages)
{
    DiscussionChart chart(6, {}, {}, {});
    chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(message(10, 0, 6, 100));
    // Replies arrive as 12, then 11, to show that the chart does not depend on id order.
    chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(message(12, 10, 6, 120));
    chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(message(11, 10, 6, 110));
    // The replies do not enter the top-level ids, but their creation times share one map with that
    // of message 10.
    EXPECT_EQ(chart.topLevelTextMessageIds(), FlatSet<qint64>({10}));
    EXPECT_TRUE(chart.hasDiscussion(10));
    EXPECT_EQ(chart.discussionTextMessageIds(10), FlatSet<qint64>({11, 12}));
    EXPECT_EQ(chart.createdUtcMillisByTextMessageId(), (QMap<qint64, qint64>{{10, 100}, {11, 110}, {12, 120}}));
    // Asking for an unknown id gives an empty set.
    EXPECT_TRUE(chart.discussionTextMessageIds(99).isEmpty());

    // A discussion message ahead of its top-level message.
    chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(message(21, 20, 6, 210));
    // The reply alone makes its parent 20 known as top-level. The parent's creation time is not
    // known yet, so the map has no entry for it; code using both must allow for that.
    EXPECT_TRUE(chart.topLevelTextMessageIds().contains(20));
    EXPECT_EQ(chart.discussionTextMessageIds(20), FlatSet<qint64>({21}));
    EXPECT_FALSE(chart.createdUtcMillisByTextMessageId().contains(20));
}

TEST(DiscussionChart, DeletionsLeaveNoEmptyDiscussionBehind)
{
    // Starts from a filled chart: room, top-level ids, replies by parent id, and creation times by
    // message id.
    DiscussionChart chart(6, {10}, {{10, {11, 12}}}, {{10, 100}, {11, 110}, {12, 120}});

    // The top-level message goes; its discussion stays until its own messages go.
    chart.onTextMessageDeleted_usedByDiscussionChartCacheOnly(message(10, 0, 6));
    EXPECT_TRUE(chart.topLevelTextMessageIds().isEmpty());
    EXPECT_EQ(chart.discussionTextMessageIds(10), FlatSet<qint64>({11, 12}));
    EXPECT_FALSE(chart.createdUtcMillisByTextMessageId().contains(10));

    chart.onTextMessageDeleted_usedByDiscussionChartCacheOnly(message(11, 10, 6));
    // Message 12 is still there, so the discussion remains. Once it goes too, the entry for 10
    // must disappear entirely instead of staying as an empty set.
    EXPECT_TRUE(chart.hasDiscussion(10));
    chart.onTextMessageDeleted_usedByDiscussionChartCacheOnly(message(12, 10, 6));
    EXPECT_FALSE(chart.hasDiscussion(10));
    EXPECT_TRUE(chart.createdUtcMillisByTextMessageId().isEmpty());

    LogCapture log;
    // Neither message 77 nor its parent 76 is known. Deleting it is a silent no-op and must not
    // create an entry for 76 through the lookup.
    chart.onTextMessageDeleted_usedByDiscussionChartCacheOnly(message(77, 76, 6));
    EXPECT_FALSE(chart.hasDiscussion(76));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(DiscussionChart, RefusesTheNullChartAndOtherRooms)
{
    // One refused situation: the chart, the room of the message sent to it, and the critical line
    // expected.
    struct Case {
        DiscussionChart chart;
        qint64 roomId;
        const char *line;
    };
    // The first chart belongs to room 6 and gets a message for room 5. The null chart must report
    // that it is null, not a wrong room.
    const Case cases[] = {
        {DiscussionChart(6, {}, {}, {}), 5, "Wrong roomId"},
        {DiscussionChart(), 0, "The modifier method cannot be called on a null DiscussionChart."},
    };
    for (const Case &c : cases) {
        for (const bool deletion : {false, true}) {
            // Each of the four combinations works on a fresh copy, so an earlier call cannot
            // influence the next one.
            DiscussionChart chart = c.chart;
            LogCapture log;
            if (deletion)
                chart.onTextMessageDeleted_usedByDiscussionChartCacheOnly(message(10, 0, c.roomId));
            else
                chart.onTextMessageInsertedOrUpdated_usedByDiscussionChartCacheOnly(message(10, 0, c.roomId));
            // A refused call logs one critical line and leaves the chart empty; it does not stop
            // the program.
            EXPECT_EQ(log.singleCritical(), c.line);
            EXPECT_TRUE(chart.topLevelTextMessageIds().isEmpty());
            EXPECT_TRUE(chart.createdUtcMillisByTextMessageId().isEmpty());
        }
    }
}

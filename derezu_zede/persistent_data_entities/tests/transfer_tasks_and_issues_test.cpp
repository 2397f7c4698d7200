/*
 * Covers the values around attachment transfers, unread messages and issues: default states and
 * debug texts, the byte form of the unread summary, the matching rules of the issue filter, and
 * the sets of the issue chart. The filter tests share two helpers, one building message properties
 * and one building a filter that restricts assignees only. Log captures sit next to the calls that
 * should report something, so both the fallback value and its log line are checked.
 */
#include "arg_list.h"
#include "attachment_transfer_task.h"
#include "log_capture.h"
#include "issue_chart.h"
#include "issue_filter.h"
#include "unread_text_messages_summary.h"

#include <QHash>

#include <gtest/gtest.h>

TEST(AttachmentTransferTasks, DefaultsStatesAndDebugText)
{
    EXPECT_EQ(AttachmentUploadTask().toString(), "AttachmentUploadTask[Null]");
    EXPECT_EQ(AttachmentUploadTask().state(), AttachmentUploadTaskState(AttachmentUploadTaskState::Active));
    EXPECT_EQ(AttachmentDownloadTask().state(), AttachmentDownloadTaskState(AttachmentDownloadTaskState::Active));
    EXPECT_EQ(AttachmentUploadTask(5, QStringLiteral("/s/5.part"), AttachmentUploadTaskState::Paused).toString(),
              "AttachmentUploadTask[m_attachmentId=5, m_filePathName=/s/5.part, m_state.name()=Paused]");
    EXPECT_EQ(AttachmentDownloadTask(6, QStringLiteral("/s/6"), AttachmentDownloadTaskState::Completed).toString(),
              "AttachmentDownloadTask[m_attachmentId=6, m_filePathName=/s/6, m_state.name()=Completed]");

    // 3 is a valid state for downloads but not for uploads. The upload reader falls back to Active
    // and logs the value.
    EXPECT_EQ(AttachmentDownloadTaskState::fromInt(3).name(), "Completed");
    LogCapture log;
    EXPECT_EQ(AttachmentUploadTaskState::fromInt(3), AttachmentUploadTaskState(AttachmentUploadTaskState::Active));
    EXPECT_EQ(log.singleCritical(), "Unexpected value: 3");
}

TEST(UnreadTextMessagesSummary, ByteFormRoundTrips)
{
    const UnreadTextMessagesSummary summary(7, {{3, {10, 11}}, {5, {12}}});
    // The user id comes first, then room id and message list in turn, with rooms in ascending
    // order.
    ArgList expected;
    expected.appendInt64(7);
    expected.appendInt64(3);
    expected.appendInt64List({10, 11});
    expected.appendInt64(5);
    expected.appendInt64List({12});
    EXPECT_EQ(summary.toByteArray(), expected.toByteArray());
    EXPECT_EQ(UnreadTextMessagesSummary::fromByteArray(summary.toByteArray()), summary);
    EXPECT_EQ(summary.unreadTextMessageCount(3), 2);
    // A room without an entry counts as zero.
    EXPECT_EQ(summary.unreadTextMessageCount(4), 0);
    EXPECT_TRUE(UnreadTextMessagesSummary().toByteArray().isEmpty());

    // A user without unread messages is a summary, not the null one.
    ArgList userOnly;
    // The user id alone is a complete form, with no room pairs after it.
    userOnly.appendInt64(8);
    const UnreadTextMessagesSummary empty = UnreadTextMessagesSummary::fromByteArray(userOnly.toByteArray());
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.userId(), 8);
}

TEST(UnreadTextMessagesSummary, ReadingSortsListsAndRejectsBrokenBytes)
{
    // Room 3 occurs twice, with unsorted and repeated ids. The later list contains all of the
    // earlier one, so the result is 10, 11, 12 whether lists are joined or replaced.
    ArgList unsorted;
    unsorted.appendInt64(7);
    unsorted.appendInt64(3);
    unsorted.appendInt64List({11, 10, 10});
    unsorted.appendInt64(3);
    unsorted.appendInt64List({12, 11, 10, 10});
    EXPECT_EQ(UnreadTextMessagesSummary::fromByteArray(unsorted.toByteArray()).unreadTextMessageIdsByRoomId(),
              (QMap<qint64, FlatSet<qint64>>{{3, {10, 11, 12}}}));

    // A room id must be followed by its list; here the bytes end between the two. The other input
    // in the loop has the mark of a 64-bit number but only one byte of its eight.
    ArgList endsAfterRoomId;
    endsAfterRoomId.appendInt64(7);
    endsAfterRoomId.appendInt64(3);
    for (const QByteArray &bytes : {endsAfterRoomId.toByteArray(), QByteArray("\x08\x01", 2)}) {
        LogCapture log;
        EXPECT_TRUE(UnreadTextMessagesSummary::fromByteArray(bytes).isNull());
        EXPECT_EQ(log.criticalCount(), 1);
    }
    {
        LogCapture log;
        UnreadTextMessagesSummary::fromByteArray(QByteArray("\x08\x01", 2));
        // The inner quotes are part of the logged text.
        EXPECT_EQ(log.singleCritical(), "\"Cannot create ArgList from QByteArray\"");
    }
    // Empty bytes are the regular form of the null summary, so nothing is logged, unlike for
    // broken bytes.
    LogCapture log;
    EXPECT_TRUE(UnreadTextMessagesSummary::fromByteArray(QByteArray()).isNull());
    EXPECT_TRUE(log.lines().isEmpty());
}

namespace {

TextMessageProperties issue(const FlatSet<qint64> &assignees, IssueStatus::Value status = IssueStatus::ToDo,
                            IssueType::Value type = IssueType::Bug,
                            TextMessagePriority::Value priority = TextMessagePriority::High)
{
    TextMessageProperties properties;
    properties.setIssueAssignees(assignees);
    properties.setIssueStatus(status);
    properties.setIssueType(type);
    properties.setPriority(priority);
    return properties;
}

IssueFilter assigneeFilter(const QList<qint64> &assignees, bool includeUnassigned)
{
    // The empty lists leave the other criteria open, so only the assignee list and the flag
    // decide.
    return IssueFilter({}, {}, assignees, {}, {}, {}, includeUnassigned);
}

} // namespace

TEST(IssueFilter, AssigneeRules)
{
    const TextMessageProperties unassigned = issue({});
    const TextMessageProperties toFour = issue({2, 4});
    const TextMessageProperties toFive = issue({5});
    struct Case {
        IssueFilter filter;
        bool unassigned, toFour, toFive;
    };
    // An empty list without the flag puts no limit on assignees, while with the flag it lets only
    // unassigned issues through. With a list, one shared assignee is enough: {4} matches {2, 4}.
    // The flag then adds the unassigned issues to those matches. The order of the wanted ids does
    // not matter, as {9, 5, 4} shows.
    const Case cases[] = {
        {IssueFilter(), true, true, true},
        {assigneeFilter({}, true), true, false, false},
        {assigneeFilter({4}, false), false, true, false},
        {assigneeFilter({4}, true), true, true, false},
        {assigneeFilter({9, 5, 4}, false), false, true, true},
    };
    for (const Case &c : cases) {
        // The ids 1 and 1 have no influence, because the first two lists of these filters are
        // empty.
        EXPECT_EQ(c.filter.matches(1, 1, unassigned), c.unassigned);
        EXPECT_EQ(c.filter.matches(1, 1, toFour), c.toFour);
        EXPECT_EQ(c.filter.matches(1, 1, toFive), c.toFive);
    }
}

TEST(IssueFilter, EveryOtherCriterionRejectsOnItsOwn)
{
    // The issue has no assignees, yet the filters below can match it, since an empty assignee list
    // without the flag restricts nothing.
    const TextMessageProperties properties = issue({}, IssueStatus::ToDo, IssueType::Bug, TextMessagePriority::High);
    EXPECT_TRUE(IssueFilter({1, 2}, {7}, {}, {IssueType::Bug}, {IssueStatus::ToDo}, {TextMessagePriority::High}, false)
                    .matches(2, 7, properties));
    // From here on each filter has a single list that misses and leaves the rest empty, so a false
    // result can come only from that list. The first list is compared with the first argument, 1
    // against 2, and the second list with the second, 8 against 7.
    EXPECT_FALSE(IssueFilter({1}, {}, {}, {}, {}, {}, false).matches(2, 7, properties));
    EXPECT_FALSE(IssueFilter({}, {8}, {}, {}, {}, {}, false).matches(2, 7, properties));
    EXPECT_FALSE(IssueFilter({}, {}, {}, {IssueType::Task}, {}, {}, false).matches(2, 7, properties));
    EXPECT_FALSE(IssueFilter({}, {}, {}, {}, {IssueStatus::Done}, {}, false).matches(2, 7, properties));
    EXPECT_FALSE(IssueFilter({}, {}, {}, {}, {}, {TextMessagePriority::Low}, false).matches(2, 7, properties));
}

TEST(IssueFilter, EqualityAndHashAgree)
{
    const IssueFilter a({1}, {2}, {3, 4}, {IssueType::Bug}, {IssueStatus::Done}, {TextMessagePriority::Low}, false);
    const IssueFilter same({1}, {2}, {3, 4}, {IssueType::Bug}, {IssueStatus::Done}, {TextMessagePriority::Low}, false);
    const IssueFilter flagOnly({1}, {2}, {3, 4}, {IssueType::Bug}, {IssueStatus::Done}, {TextMessagePriority::Low}, true);
    const IssueFilter assigneeOrder({1}, {2}, {4, 3}, {IssueType::Bug}, {IssueStatus::Done}, {TextMessagePriority::Low},
                                    false);
    EXPECT_EQ(a, same);
    EXPECT_EQ(a.hashValue(17), same.hashValue(17));
    EXPECT_NE(a, flagOnly);
    // The flag takes part in the hash as well as in equality.
    EXPECT_NE(a.hashValue(17), flagOnly.hashValue(17));
    // Assignees compare in list order, so {3, 4} and {4, 3} are different filters even though they
    // hold the same ids. Their hashes are not compared, because unequal keys may share one.
    EXPECT_NE(a, assigneeOrder);

    // As hash keys, equal filters must find the same entry: looking up the separately built copy
    // returns 1, and the filter with the other flag keeps an entry of its own.
    QHash<IssueFilter, int> byFilter;
    byFilter.insert(a, 1);
    byFilter.insert(flagOnly, 2);
    EXPECT_EQ(byFilter.value(same), 1);
    EXPECT_EQ(byFilter.size(), 2);
}

TEST(IssueChart, HoldsItsSets)
{
    const IssueChart chart({{IssueStatus::Done, {5, 6}}}, {1}, {2}, {3});
    EXPECT_EQ(chart.textMessageIdsByIssueStatus().value(IssueStatus::Done), FlatSet<qint64>({5, 6}));
    // A status that was given no messages has no key, rather than a key with an empty set.
    EXPECT_FALSE(chart.textMessageIdsByIssueStatus().contains(IssueStatus::ToDo));
    EXPECT_TRUE(IssueChart().roomIds().isEmpty());
}

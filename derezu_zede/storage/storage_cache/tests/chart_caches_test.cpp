/*
 * Checks that discussion and issue charts served through the cache match what the table would
 * give, and when a held chart is dropped. dao() goes through the cache and table() around it, so a
 * row added by table() shows whether an answer was held or read anew. Discussion charts are kept
 * per room and follow its messages, while issue charts are kept per filter. One test works on
 * DiscussionChartCache alone and passes its saved bytes from one object to another.
 */
#include "log_capture.h"
#include "storage_cache_fixture.h"

#include "arg_list.h"
#include "impl/discussion_chart_cache.h"
#include "room_dao.h"
#include "text_message_dao.h"

namespace {

class ChartCachesTest : public StorageCacheFixture
{
protected:
    void SetUp() override
    {
        StorageCacheFixture::SetUp();
        m_user = insertUser(QStringLiteral("ann")).userId();
        m_room = insertRoom().roomId();
        m_otherRoom = insertRoom().roomId();
    }

    TextMessageDao *dao() const { return cache()->textMessageDao(); }
    TextMessageDao *table() const { return raw()->textMessageDao(); }
    static void expectSameChart(const DiscussionChart &a, const DiscussionChart &b)
    {
        EXPECT_EQ(a.isNull(), b.isNull());
        EXPECT_EQ(a.roomId(), b.roomId());
        EXPECT_EQ(a.topLevelTextMessageIds(), b.topLevelTextMessageIds());
        EXPECT_EQ(a.discussionTextMessageIdsByTopLevelTextMessageId(),
                  b.discussionTextMessageIdsByTopLevelTextMessageId());
        EXPECT_EQ(a.createdUtcMillisByTextMessageId(), b.createdUtcMillisByTextMessageId());
    }
    // Only the room set varies; an empty set puts no restriction on rooms, which the issue chart
    // test relies on.
    static IssueFilter filterOf(const FlatSet<qint64> &roomIds)
    {
        return IssueFilter({}, roomIds, {}, {}, {}, {}, true);
    }

    qint64 m_user = 0;
    qint64 m_room = 0;
    qint64 m_otherRoom = 0;
};

TEST_F(ChartCachesTest, AReplyWhoseParentIsNoTopLevelMessageOfTheRoomGivesTheTablesChart)
{
    // Three kinds of parent: a top-level message of this room, one of another room and one that is
    // deleted.
    const TextMessage top = insertTextMessage(m_user, m_room);
    const TextMessage elsewhere = insertTextMessage(m_user, m_otherRoom);
    const TextMessage gone = insertTextMessage(m_user, m_room);
    dao()->deleteTextMessageByTextMessageId(gone.textMessageId());
    // Loads the chart before the replies arrive, so that they are applied to a held chart and not
    // simply read with it.
    dao()->selectDiscussionChartRowsByRoomId(m_room);

    // The table files these replies under their parents without listing the parents as top-level messages.
    for (const qint64 parentId : {elsewhere.textMessageId(), gone.textMessageId(), top.textMessageId()}) {
        insertTextMessage(m_user, m_room, parentId);
        expectSameChart(dao()->selectDiscussionChartRowsByRoomId(m_room),
                        table()->selectDiscussionChartRowsByRoomId(m_room));
    }
}

TEST_F(ChartCachesTest, AHeldDiscussionChartFollowsRepliesWithoutReadingTheTable)
{
    const TextMessage top = insertTextMessage(m_user, m_room);
    expectSameChart(dao()->selectDiscussionChartRowsByRoomId(m_room), table()->selectDiscussionChartRowsByRoomId(m_room));

    const TextMessage reply = insertTextMessage(m_user, m_room, top.textMessageId());
    const DiscussionChart withReply = dao()->selectDiscussionChartRowsByRoomId(m_room);
    expectSameChart(withReply, table()->selectDiscussionChartRowsByRoomId(m_room));
    EXPECT_EQ(withReply.discussionTextMessageIds(top.textMessageId()), FlatSet<qint64>{reply.textMessageId()});

    dao()->deleteTextMessageByTextMessageId(reply.textMessageId());
    // Deleting the only reply leaves the top-level message without a discussion.
    EXPECT_FALSE(dao()->selectDiscussionChartRowsByRoomId(m_room).hasDiscussion(top.textMessageId()));

    // Held: a row written behind the cache is not seen. Not held: the next request loads the room complete.
    table()->insertTextMessage(newTextMessage(m_user, m_room));
    // The table has two top-level messages by now; the held chart still lists only top.
    EXPECT_EQ(dao()->selectDiscussionChartRowsByRoomId(m_room).topLevelTextMessageIds().size(), 1);
    insertTextMessage(m_user, m_otherRoom);
    expectSameChart(dao()->selectDiscussionChartRowsByRoomId(m_otherRoom),
                    table()->selectDiscussionChartRowsByRoomId(m_otherRoom));
}

TEST_F(ChartCachesTest, TheDiscussionSectionRoundTripsAndABrokenOneKeepsTheCharts)
{
    storage_cache_impl::DiscussionChartCache charts(table());
    const TextMessage top = insertTextMessage(m_user, m_room);
    insertTextMessage(m_user, m_room, top.textMessageId());
    charts.discussionChart(m_room);
    // This room has no messages, yet its empty chart is held and saved, which makes up the two
    // counted after restoring.
    charts.discussionChart(m_otherRoom);
    const QByteArray section = charts.toByteArray();

    storage_cache_impl::DiscussionChartCache restored(table());
    ASSERT_TRUE(restored.fromByteArray(section));
    EXPECT_EQ(restored.size(), 2);
    expectSameChart(restored.discussionChart(m_room), charts.discussionChart(m_room));

    // One section stops after the room id, the other has bytes after it that are no chart.
    ArgList truncated;
    truncated.appendInt64(m_room);
    ArgList undecodable;
    undecodable.appendInt64(m_room);
    undecodable.appendByteArray("junk");
    LogCapture log;
    EXPECT_FALSE(restored.fromByteArray(truncated.toByteArray()));
    EXPECT_FALSE(restored.fromByteArray(undecodable.toByteArray()));
    // Still the two charts of the good section: a failed read replaces nothing.
    EXPECT_EQ(restored.size(), 2);
    // Empty bytes are a valid section with no charts, matching what a cache that holds none writes
    // below.
    EXPECT_TRUE(restored.fromByteArray(QByteArray()));
    EXPECT_EQ(restored.size(), 0);
    EXPECT_TRUE(charts.toByteArray().size() > 0);
    storage_cache_impl::DiscussionChartCache empty(table());
    EXPECT_TRUE(empty.toByteArray().isEmpty());
}

TEST_F(ChartCachesTest, IssueChartsAreSharedByEqualFiltersAndDroppedOnlyByIssues)
{
    const TextMessage issue = insertTextMessage(m_user, m_room, 0, TextMessageType::Issue);
    const IssueChart all = dao()->selectIssueChartByIssueFilter(filterOf({}));
    EXPECT_EQ(all.roomIds(), FlatSet<qint64>{m_room});

    // Behind the cache: an equal filter, and the filter naming every room, still get the held answer.
    table()->insertTextMessage(newTextMessage(m_user, m_otherRoom, 0, TextMessageType::Issue));
    EXPECT_EQ(dao()->selectIssueChartByIssueFilter(filterOf({})).roomIds(), FlatSet<qint64>{m_room});
    EXPECT_EQ(dao()->selectIssueChartByIssueFilter(filterOf({m_room, m_otherRoom})).roomIds(),
              FlatSet<qint64>{m_room});

    insertTextMessage(m_user, m_room, 0, TextMessageType::Regular);
    insertTextMessage(m_user, m_room, 0, TextMessageType::Meeting);
    // Had either message dropped the chart, the issue added behind the cache would show up here as
    // m_otherRoom.
    EXPECT_EQ(dao()->selectIssueChartByIssueFilter(filterOf({})).roomIds(), FlatSet<qint64>{m_room});

    // The issue turns into a regular message: every chart goes.
    TextMessage regular = issue;
    regular.setTextMessageType(TextMessageType::Regular);
    dao()->updateTextMessage(regular);
    // Read anew: m_room has lost its only issue, and the one inserted behind the cache finally
    // counts.
    EXPECT_EQ(dao()->selectIssueChartByIssueFilter(filterOf({})).roomIds(), FlatSet<qint64>{m_otherRoom});
}

} // namespace

#include "storage_fixture.h"

#include "arg_map.h"
#include "commit_gate.h"
#include "data_layer_exception.h"
#include "impl/dao_context.h"
#include "sqlite_database.h"

#include <QCryptographicHash>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <limits>

namespace {

class StorageImplTextMessageTableTest : public StorageFixture
{
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        m_anna = insertUser(QStringLiteral("anna")).userId();
        m_bert = insertUser(QStringLiteral("bert")).userId();
        m_room = insertRoom().roomId();
        m_otherRoom = insertRoom().roomId();
        addMember(m_anna, m_room);
        addMember(m_bert, m_room);
    }

    TextMessageDao *dao() { return m_storage->textMessageDao(); }

    static QList<qint64> idsOf(const TextMessageSet &set)
    {
        QList<qint64> ids;
        for (const TextMessage &textMessage : set)
            ids.append(textMessage.textMessageId());
        return ids;
    }

    qint64 m_anna = 0;
    qint64 m_bert = 0;
    qint64 m_room = 0;
    qint64 m_otherRoom = 0;
};

TEST_F(StorageImplTextMessageTableTest, RoundTripStoresTheTextAsUtf8Blob)
{
    TextMessageProperties properties;
    properties.setPriority(TextMessagePriority::fromInt(2));
    properties.setIssueAssignees({m_bert});
    const TextMessage issue(dao()->nextTextMessageId(), m_anna, m_room, 0, TextMessageType::Issue,
                            TextMarkupType::fromInt(2), QStringLiteral("Grüße ✓"), properties, 10, 20);
    dao()->insertTextMessage(issue);
    const TextMessage empty = insertTextMessage(m_anna, m_room, 0, 30, QString());
    EXPECT_EQ(dao()->selectTextMessageByTextMessageId(issue.textMessageId()), issue);
    EXPECT_EQ(dao()->selectTextMessageByTextMessageId(empty.textMessageId()).text(), QString());
    EXPECT_TRUE(dao()->selectTextMessageByTextMessageId(999).isNull());
    EXPECT_THROW(dao()->insertTextMessage(issue), DataLayerException);
    EXPECT_THROW(insertTextMessage(99, m_room), DataLayerException);

    TextMessage edited(issue.textMessageId(), m_anna, m_room, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                       QStringLiteral("edited"), TextMessageProperties(), 10, 40);
    dao()->updateTextMessage(edited);
    EXPECT_EQ(dao()->selectTextMessageByTextMessageId(issue.textMessageId()), edited);
    finishTurn();
    EXPECT_EQ(query(QStringLiteral("SELECT typeof(TEXT_MESSAGE_TEXT) || length(TEXT_MESSAGE_TEXT) FROM TEXT_MESSAGE "
                                   "ORDER BY TEXT_MESSAGE_ID")),
              QStringList({"blob6", "blob0"}));
}

TEST_F(StorageImplTextMessageTableTest, PagingIsAscendingAndLimitsAreHeldToOneToAThousand)
{
    QList<qint64> ids;
    for (int i = 0; i < 6; ++i)
        ids.append(insertTextMessage(m_anna, m_room).textMessageId());
    insertTextMessage(m_anna, m_otherRoom);

    EXPECT_EQ(idsOf(dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, 0, 1)), ids.mid(5));
    EXPECT_EQ(idsOf(dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, ids[0], 3)), ids.mid(3));
    // A negative or zero limit never loads the whole room; a huge one stops at a thousand.
    for (const int limit : {-1, 0})
        EXPECT_EQ(idsOf(dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, 0, limit)), ids.mid(5)) << limit;
    EXPECT_EQ(TextMessageDao::clampedPageLimit(1000000), 1000);
    EXPECT_EQ(idsOf(dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, 0, 1000000)), ids);

    // The next batch from the newest down: below the lowest id read, above the page's own start, in its room only.
    EXPECT_EQ(idsOf(dao()->selectTextMessagesByRoomIdBetweenTextMessageIds(m_room, 0, ids[4], 2)), ids.mid(2, 2));
    EXPECT_EQ(idsOf(dao()->selectTextMessagesByRoomIdBetweenTextMessageIds(m_room, ids[1], ids[4], 10)),
              ids.mid(2, 2));
    EXPECT_EQ(idsOf(dao()->selectTextMessagesByRoomIdBetweenTextMessageIds(m_room, 0, ids[0], 10)), QList<qint64>());
}

TEST_F(StorageImplTextMessageTableTest, DiscussionPagesStayInTheirDiscussion)
{
    const qint64 top = insertTextMessage(m_anna, m_room).textMessageId();
    const qint64 otherTop = insertTextMessage(m_anna, m_room).textMessageId();
    QList<qint64> replies;
    for (int i = 0; i < 4; ++i) {
        replies.append(insertTextMessage(m_bert, m_room, top).textMessageId());
        insertTextMessage(m_bert, m_room, otherTop);
    }
    EXPECT_EQ(idsOf(dao()->selectDiscussionTextMessagesBefore(m_room, top, replies[3], 2)), replies.mid(1, 2));
    EXPECT_EQ(idsOf(dao()->selectDiscussionTextMessagesAfter(m_room, top, replies[0], 2)), replies.mid(1, 2));
    EXPECT_EQ(idsOf(dao()->selectDiscussionTextMessagesAfter(m_room, top, 0, -5)), replies.mid(0, 1));
    EXPECT_TRUE(dao()->selectDiscussionTextMessagesBefore(m_otherRoom, top, 1000, 10).isEmpty());

    const DiscussionChart chart = dao()->selectDiscussionChartRowsByRoomId(m_room);
    EXPECT_FALSE(chart.isNull());
    EXPECT_EQ(chart.topLevelTextMessageIds(), FlatSet<qint64>({top, otherTop}));
    EXPECT_EQ(chart.discussionTextMessageIds(top), FlatSet<qint64>(replies));
    EXPECT_EQ(chart.createdUtcMillisByTextMessageId().size(), 10);
    // A discussion stays filed under its parent when the parent is gone.
    dao()->deleteTextMessageByTextMessageId(top);
    EXPECT_TRUE(dao()->selectDiscussionChartRowsByRoomId(m_room).hasDiscussion(top));
    EXPECT_FALSE(dao()->selectDiscussionChartRowsByRoomId(m_otherRoom).isNull());
}

TEST_F(StorageImplTextMessageTableTest, PageChecksumFollowsIdsAndModificationTimesOnly)
{
    const TextMessage first = insertTextMessage(m_anna, m_room);
    insertTextMessage(m_anna, m_room);
    insertTextMessage(m_anna, m_room);
    const QByteArray checksum = dao()->selectTextMessagePagesChecksumByRoomId(m_room, 2);
    EXPECT_EQ(dao()->selectTextMessageIdToLastModifiedByRoomId(m_room).toEntityPageList(2).size(), 2);
    EXPECT_EQ(checksum, dao()->selectTextMessageIdToLastModifiedByRoomId(m_room).toEntityPageList(2).checksum());
    EXPECT_EQ(dao()->selectTextMessagePagesChecksumByRoomId(m_otherRoom, 2),
              QCryptographicHash::hash({}, QCryptographicHash::Sha1));

    dao()->markTextMessagesInRoomAsRead(m_room, m_bert, 500);
    insertTextMessage(m_anna, m_otherRoom);
    EXPECT_EQ(dao()->selectTextMessagePagesChecksumByRoomId(m_room, 2), checksum);

    TextMessage edited = first;
    edited.setLastModifiedUtcMillis(first.lastModifiedUtcMillis() + 1);
    dao()->updateTextMessage(edited);
    EXPECT_NE(dao()->selectTextMessagePagesChecksumByRoomId(m_room, 2), checksum);

    const EntityIdToLastModifiedMap range =
        dao()->selectTextMessageIdToLastModifiedByRoomIdAndRange(m_room, EntityIdRange(first.textMessageId(), first.textMessageId()));
    EXPECT_EQ(range.size(), 1);
    EXPECT_EQ(range.value(first.textMessageId()), edited.lastModifiedUtcMillis());
}

TEST_F(StorageImplTextMessageTableTest, ReadMarksChangeOnlyTheReadMarks)
{
    TextMessageProperties properties;
    properties.setIssueStatus(IssueStatus::fromInt(3));
    properties.setIssueAssignees({m_bert});
    properties.textMessageReadTimestamps().insert(m_anna, 7);
    const TextMessage message(dao()->nextTextMessageId(), m_anna, m_room, 0, TextMessageType::Issue,
                              TextMarkupType::TextPlain, QStringLiteral("x"), properties, 10, 20);
    dao()->insertTextMessage(message);

    dao()->updateTextMessageProperties({message.textMessageId(), 999}, m_bert, 100);
    dao()->updateTextMessageProperties({message.textMessageId()}, m_bert, 200);
    const TextMessage read = dao()->selectTextMessageByTextMessageId(message.textMessageId());
    TextMessageProperties expected = properties;
    expected.textMessageReadTimestamps().insert(m_bert, 200);
    EXPECT_EQ(read.properties(), expected);
    EXPECT_EQ(read.lastModifiedUtcMillis(), 20);
}

TEST_F(StorageImplTextMessageTableTest, UnreadablePropertiesAreNotOverwrittenByAReadMark)
{
    const TextMessage message = insertTextMessage(m_anna, m_room);
    const TextMessage good = insertTextMessage(m_anna, m_room);
    finishTurn();
    execDirect("UPDATE TEXT_MESSAGE SET PROPERTIES = x'ff00ff' WHERE TEXT_MESSAGE_ID = "
               + QByteArray::number(message.textMessageId()));
    // Only the message whose mark was stored is reported as read.
    EXPECT_EQ(dao()->markTextMessagesInRoomAsRead(m_room, m_bert, 100), FlatSet<qint64>({good.textMessageId()}));
    finishTurn();
    EXPECT_EQ(query(QStringLiteral("SELECT hex(PROPERTIES) FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID = %1")
                        .arg(message.textMessageId())),
              QStringList({"FF00FF"}));
    EXPECT_TRUE(dao()->selectTextMessageByTextMessageId(good.textMessageId())
                    .properties()
                    .textMessageReadTimestamps()
                    .contains(m_bert));
}

TEST_F(StorageImplTextMessageTableTest, UnreadSummaryAndMarkingARoomAsRead)
{
    const qint64 a = insertTextMessage(m_anna, m_room).textMessageId();
    const qint64 b = insertTextMessage(m_bert, m_room).textMessageId();
    insertTextMessage(m_anna, m_otherRoom); // bert is no member there

    const UnreadTextMessagesSummary summary = dao()->selectUnreadTextMessagesSummaryByUserId(m_bert);
    EXPECT_EQ(summary.userId(), m_bert);
    EXPECT_EQ(summary.unreadTextMessageIdsByRoomId(), (QMap<qint64, FlatSet<qint64>>{{m_room, {a, b}}}));

    EXPECT_EQ(dao()->markTextMessagesInRoomAsRead(m_room, m_bert, 100), FlatSet<qint64>({a, b}));
    EXPECT_TRUE(dao()->markTextMessagesInRoomAsRead(m_room, m_bert, 200).isEmpty());
    EXPECT_EQ(dao()->selectTextMessageByTextMessageId(a).properties().textMessageReadTimestamps().value(m_bert), 100);
    EXPECT_TRUE(dao()->selectUnreadTextMessagesSummaryByUserId(m_bert).unreadTextMessageIdsByRoomId().isEmpty());
    const qint64 loner = insertUser(QStringLiteral("loner")).userId();
    EXPECT_TRUE(dao()->selectUnreadTextMessagesSummaryByUserId(loner).unreadTextMessageIdsByRoomId().isEmpty());
}

TEST_F(StorageImplTextMessageTableTest, IdQueriesLatestMessagesAndDeletes)
{
    const qint64 a1 = insertTextMessage(m_anna, m_room).textMessageId();
    const qint64 b1 = insertTextMessage(m_bert, m_room).textMessageId();
    const qint64 reply = insertTextMessage(m_anna, m_room, a1).textMessageId();
    const qint64 other = insertTextMessage(m_anna, m_otherRoom).textMessageId();

    EXPECT_EQ(dao()->selectAllTextMessageIds(), FlatSet<qint64>({a1, b1, reply, other}));
    EXPECT_EQ(dao()->selectTextMessageIdsByUserId(m_anna), FlatSet<qint64>({a1, reply, other}));
    EXPECT_EQ(dao()->selectTextMessageIdsByUserIdAndRoomId(m_anna, m_room), FlatSet<qint64>({a1, reply}));
    EXPECT_EQ(dao()->selectDistinctUserIdsByRoomId(m_room), FlatSet<qint64>({m_anna, m_bert}));
    EXPECT_EQ(dao()->selectLatestTextMessageByUserIdAndRoomId(m_anna, m_room).textMessageId(), reply);
    EXPECT_TRUE(dao()->selectLatestTextMessageByUserIdAndRoomId(m_bert, m_otherRoom).isNull());
    EXPECT_EQ(dao()->selectLatestTopLevelTextMessageByRoomId(m_room).textMessageId(), b1);
    EXPECT_EQ(idsOf(dao()->selectTextMessagesByTextMessageIds({other, 999, a1})), QList<qint64>({a1, other}));
    EXPECT_EQ(dao()->selectTextMessageCount(), 4);

    dao()->deleteTextMessagesByRoomIdAndTextMessageIdRange(m_room, EntityIdRange(b1, reply));
    EXPECT_EQ(dao()->selectAllTextMessageIds(), FlatSet<qint64>({a1, other}));
    dao()->deleteTextMessagesByUserId(m_anna);
    EXPECT_EQ(dao()->selectTextMessageCount(), 0);
}

TEST_F(StorageImplTextMessageTableTest, TopLevelRangeByCreationTime)
{
    const qint64 t1 = insertTextMessage(m_anna, m_room, 0, 100).textMessageId();
    insertTextMessage(m_anna, m_room, t1, 150);
    const qint64 t2 = insertTextMessage(m_anna, m_room, 0, 200).textMessageId();
    const qint64 t3 = insertTextMessage(m_anna, m_room, 0, 300).textMessageId();

    EXPECT_EQ(dao()->selectTopLevelTextMessageIdsByRoomIdAndCreatedTime(m_room, TimeRange(100, 300)),
              EntityIdRange(t1, t2));
    EXPECT_EQ(dao()->selectTopLevelTextMessageIdsByRoomIdAndCreatedTime(m_room, TimeRange(400, 500)), EntityIdRange());
    // An empty window between messages gives a range that selects nothing.
    const EntityIdRange gap = dao()->selectTopLevelTextMessageIdsByRoomIdAndCreatedTime(m_room, TimeRange(250, 260));
    EXPECT_EQ(gap, EntityIdRange(t3, t2));
    dao()->deleteTextMessagesByRoomIdAndTextMessageIdRange(m_room, gap);
    EXPECT_EQ(dao()->selectTextMessageCount(), 4);
}

TEST_F(StorageImplTextMessageTableTest, IssueChartHoldsOnlyMatchingIssues)
{
    TextMessageProperties properties;
    properties.setIssueStatus(IssueStatus::fromInt(2));
    properties.setIssueAssignees({m_bert});
    const TextMessage issue(dao()->nextTextMessageId(), m_anna, m_room, 0, TextMessageType::Issue,
                            TextMarkupType::TextPlain, QStringLiteral("bug"), properties, 1, 1);
    dao()->insertTextMessage(issue);
    insertTextMessage(m_anna, m_room, 0, 1, QStringLiteral("plain"));
    insertTextMessage(m_anna, m_otherRoom, 0, 1, QStringLiteral("elsewhere"), TextMessageType::Issue);
    insertTextMessage(m_anna, m_room, 0, 1, QStringLiteral("meeting"), TextMessageType::Meeting);
    // The assignees of the later issue come back in the other order.
    properties.setIssueAssignees({m_anna});
    dao()->insertTextMessage(TextMessage(dao()->nextTextMessageId(), m_bert, m_otherRoom, 0, TextMessageType::Issue,
                                         TextMarkupType::TextPlain, QStringLiteral("task"), properties, 1, 1));

    const IssueChart all = dao()->selectIssueChartByIssueFilter(IssueFilter());
    EXPECT_EQ(all.roomIds(), FlatSet<qint64>({m_room, m_otherRoom}));
    EXPECT_EQ(all.authorUserIds(), FlatSet<qint64>({m_anna, m_bert}));
    EXPECT_EQ(all.assigneeUserIds(), FlatSet<qint64>({m_anna, m_bert}));
    const IssueFilter inRoom({}, {m_room}, {}, {}, {}, {}, false);
    const IssueChart chart = dao()->selectIssueChartByIssueFilter(inRoom);
    EXPECT_EQ(chart.textMessageIdsByIssueStatus().value(IssueStatus::fromInt(2)), FlatSet<qint64>({issue.textMessageId()}));
    EXPECT_EQ(chart.textMessageIdsByIssueStatus().size(), 1);
    EXPECT_EQ(chart.authorUserIds(), FlatSet<qint64>({m_anna}));
    EXPECT_EQ(chart.assigneeUserIds(), FlatSet<qint64>({m_bert}));
    EXPECT_EQ(dao()->selectTextMessagesByRoomIdsAndTextMessageType({m_room, m_otherRoom}, TextMessageType::Issue).size(), 3);
}

// The database's program steps from its making until it goes, or since reset(): what a read cost in rows visited.
class StepCounter
{
public:
    explicit StepCounter(SQLiteDatabase *database)
    {
        sqlite3_stmt *probe = database->prepareStmt(QStringLiteral("SELECT 1"));
        m_connection = sqlite3_db_handle(probe);
        sqlite3_finalize(probe);
        sqlite3_progress_handler(
            m_connection, 1,
            [](void *counter) {
                ++*static_cast<qint64 *>(counter);
                return 0;
            },
            &m_steps);
    }
    ~StepCounter() { sqlite3_progress_handler(m_connection, 0, nullptr, nullptr); }
    StepCounter(const StepCounter &) = delete;
    StepCounter &operator=(const StepCounter &) = delete;

    qint64 count() const { return m_steps; }
    void reset() { m_steps = 0; }

private:
    sqlite3 *m_connection = nullptr;
    qint64 m_steps = 0;
};

} // namespace

// The rows a stored clearing hides, as its batches take them: the top-level messages of the range with their whole
// discussions, nothing of the messages around them or of another room whose ids fall in the range.
TEST_F(StorageImplTextMessageTableTest, AClearingsBatchesTakeItsTopLevelMessagesWithTheirDiscussionsOnly)
{
    const qint64 before = insertTextMessage(m_anna, m_room).textMessageId();
    const qint64 first = insertTextMessage(m_anna, m_room).textMessageId();
    const qint64 keptReply = insertTextMessage(m_bert, m_room, before).textMessageId();
    const qint64 otherRoom = insertTextMessage(m_anna, m_otherRoom).textMessageId();
    const qint64 last = insertTextMessage(m_bert, m_room).textMessageId();
    const qint64 after = insertTextMessage(m_anna, m_room).textMessageId();
    const qint64 lateReply = insertTextMessage(m_bert, m_room, first).textMessageId();
    insertTextMessage(m_bert, m_room, after);
    const EntityIdRange range(first, last);
    dao()->insertChatHistoryClearing(m_room, range);

    const QList<qint64> hidden = dao()->selectClearedTextMessageIds(m_room, range, 100);
    EXPECT_EQ(FlatSet<qint64>(hidden), (FlatSet<qint64>{first, last, lateReply}));
    EXPECT_EQ(dao()->selectClearedTextMessageIds(m_room, range, 2).size(), 2);
    EXPECT_EQ(idsOf(dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, 0, 100)).size(), 4);
    EXPECT_FALSE(dao()->selectTextMessageByTextMessageId(keptReply).isNull());
    EXPECT_FALSE(dao()->selectTextMessageByTextMessageId(otherRoom).isNull());

    dao()->deleteTextMessagesByTextMessageIds(hidden);
    EXPECT_TRUE(dao()->selectClearedTextMessageIds(m_room, range, 100).isEmpty());
    EXPECT_EQ(idsOf(dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, 0, 100)).size(), 4);
}

// A clearing hides its range from the moment it is stored until its removal is committed: a removal that is rolled
// back keeps hiding it, a storing that is rolled back hides nothing, and a start knows the stored ones.
TEST_F(StorageImplTextMessageTableTest, AClearingHidesItsRangeFromItsStoringToItsCommittedRemoval)
{
    const qint64 cleared = insertTextMessage(m_anna, m_room).textMessageId();
    const qint64 kept = insertTextMessage(m_anna, m_otherRoom).textMessageId();
    finishTurn();
    const EntityIdRange range(cleared, cleared);
    const auto seenInRoom = [&] { return idsOf(dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, 0, 100)); };

    dao()->insertChatHistoryClearing(m_room, range);
    CommitGate::rollBack();
    EXPECT_EQ(seenInRoom(), QList<qint64>{cleared});

    dao()->insertChatHistoryClearing(m_room, range);
    EXPECT_TRUE(seenInRoom().isEmpty());
    finishTurn();
    reopen();
    EXPECT_TRUE(seenInRoom().isEmpty());
    EXPECT_TRUE(dao()->selectTextMessageByTextMessageId(cleared).isNull());
    EXPECT_FALSE(dao()->selectTextMessageByTextMessageId(kept).isNull());

    dao()->deleteChatHistoryClearing(m_room, range);
    CommitGate::rollBack();
    EXPECT_TRUE(seenInRoom().isEmpty());
    EXPECT_TRUE(dao()->selectTextMessagesByTextMessageIds({cleared, kept}).size() == 1);

    dao()->deleteChatHistoryClearing(m_room, range);
    finishTurn();
    EXPECT_EQ(seenInRoom(), QList<qint64>{cleared});
}

// A clearing removed and stored again within one turn is stored when the turn commits: its range stays hidden.
TEST_F(StorageImplTextMessageTableTest, AClearingRemovedAndStoredAgainInOneTurnKeepsHidingItsRange)
{
    const qint64 cleared = insertTextMessage(m_anna, m_room).textMessageId();
    const EntityIdRange range(cleared, cleared);
    dao()->insertChatHistoryClearing(m_room, range);
    finishTurn();

    dao()->deleteChatHistoryClearing(m_room, range);
    dao()->insertChatHistoryClearing(m_room, range);
    finishTurn();
    ASSERT_EQ(dao()->selectChatHistoryClearings().size(), 1);
    EXPECT_TRUE(dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, 0, 100).isEmpty());
    EXPECT_TRUE(dao()->selectTextMessagesByTextMessageIds({cleared}).isEmpty());
}

// A page whose window meets a pending clearing's range costs what its visible rows cost: it seeks past the hidden
// rows by the index instead of stepping over each of them until the batches have deleted them. Each read (and the
// room's discussion chart) is counted in the database's program steps, fewer than one per hidden row, and answers
// what it answered before.
TEST_F(StorageImplTextMessageTableTest, APageMeetingAPendingClearingSeeksPastItsHiddenRows)
{
    constexpr int kHidden = 10000;
    const qint64 before0 = insertTextMessage(m_anna, m_room).textMessageId();
    const qint64 before1 = insertTextMessage(m_anna, m_room).textMessageId();
    const qint64 first = insertTextMessage(m_anna, m_room).textMessageId();
    qint64 keptReply = 0;
    qint64 last = first;
    for (int i = 1; i < kHidden; ++i) {
        last = insertTextMessage(m_bert, m_room).textMessageId();
        if (i == kHidden / 2)
            keptReply = insertTextMessage(m_bert, m_room, before1).textMessageId();
    }
    const qint64 after1 = insertTextMessage(m_anna, m_room).textMessageId();
    const qint64 lateReply = insertTextMessage(m_bert, m_room, first).textMessageId();
    const qint64 after2 = insertTextMessage(m_anna, m_room).textMessageId();
    const qint64 afterReply = insertTextMessage(m_bert, m_room, after1).textMessageId();
    insertTextMessage(m_anna, m_otherRoom);
    dao()->insertChatHistoryClearing(m_room, EntityIdRange(first, last));
    finishTurn();
    ASSERT_LT(keptReply, last);
    ASSERT_GT(lateReply, last);

    StepCounter steps(m_storage->daoContext()->database());

    const qint64 max = std::numeric_limits<qint64>::max();
    struct Case {
        const char *name;
        std::function<TextMessageSet()> read;
        QList<qint64> expected;
    };
    const Case cases[] = {
        {"latest of the room",
         [&] { return dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, 0, 4); },
         {keptReply, after1, after2, afterReply}},
        {"latest of the room, a page reaching past the range",
         [&] { return dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, 0, 100); },
         {before0, before1, keptReply, after1, after2, afterReply}},
        {"between two ids across the range",
         [&] { return dao()->selectTextMessagesByRoomIdBetweenTextMessageIds(m_room, before1, after2, 100); },
         {keptReply, after1}},
        {"within the range",
         [&] { return dao()->selectTextMessagesByRoomIdBetweenTextMessageIds(m_room, first, last, 100); },
         {keptReply}},
        {"top-level messages before an id",
         [&] { return dao()->selectDiscussionTextMessagesBefore(m_room, 0, max, 100); },
         {before0, before1, after1, after2}},
        {"top-level messages after an id",
         [&] { return dao()->selectDiscussionTextMessagesAfter(m_room, 0, before0, 2); },
         {before1, after1}},
        {"a discussion outside the range",
         [&] { return dao()->selectDiscussionTextMessagesBefore(m_room, before1, max, 100); },
         {keptReply}},
        {"a discussion of a hidden message",
         [&] { return dao()->selectDiscussionTextMessagesAfter(m_room, first, 0, 100); },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        steps.reset();
        EXPECT_EQ(idsOf(c.read()), c.expected);
        EXPECT_LT(steps.count(), kHidden);
    }
    // The room's discussion chart, read whole, is read in the same pieces.
    steps.reset();
    const DiscussionChart chart = dao()->selectDiscussionChartRowsByRoomId(m_room);
    EXPECT_LT(steps.count(), kHidden);
    EXPECT_EQ(chart.topLevelTextMessageIds(), (FlatSet<qint64>{before0, before1, after1, after2}));
    EXPECT_EQ(chart.discussionTextMessageIdsByTopLevelTextMessageId(),
              (QMap<qint64, FlatSet<qint64>>{{before1, {keptReply}}, {after1, {afterReply}}}));
    EXPECT_EQ(chart.createdUtcMillisByTextMessageId().size(), 6);
    // So are the room's ids and modification times that a client's sync compares, whole and by a range of ids.
    steps.reset();
    EXPECT_EQ(dao()->selectTextMessageIdToLastModifiedByRoomId(m_room).keys(),
              (QList<qint64>{before0, before1, keptReply, after1, after2, afterReply}));
    EXPECT_LT(steps.count(), kHidden);
    steps.reset();
    EXPECT_EQ(dao()->selectTextMessageIdToLastModifiedByRoomIdAndRange(m_room, EntityIdRange(before1, after1)).keys(),
              (QList<qint64>{before1, keptReply, after1}));
    EXPECT_LT(steps.count(), kHidden);
}

// A clearing of the last seconds of a long history, and of the whole of it: each finds its bounds without walking the
// room in id order from the far end, and a clock set back between messages gives what the walk would give.
TEST_F(StorageImplTextMessageTableTest, TopLevelRangeByCreationTimeVisitsTheWindowOrItsBoundsOnly)
{
    constexpr int kMessages = 10000;
    QList<qint64> ids;
    for (int i = 0; i < kMessages; ++i)
        ids.append(insertTextMessage(m_anna, m_room, 0, 1000 + i).textMessageId());
    // Written after the newest but created before it, as after a clock set back.
    const qint64 late = insertTextMessage(m_anna, m_room, 0, 1000 + kMessages - 5).textMessageId();
    insertTextMessage(m_anna, m_room, ids.last(), 1000 + kMessages);
    finishTurn();

    StepCounter steps(m_storage->daoContext()->database());
    const struct {
        const char *name;
        TimeRange window;
        EntityIdRange expected;
    } cases[] = {
        {"the last seconds", TimeRange(1000 + kMessages - 3, 1000 + kMessages + 1), EntityIdRange(ids.at(kMessages - 3), late)},
        {"the whole history", TimeRange(0, 1000 + kMessages + 1), EntityIdRange(ids.first(), late)},
        {"up to the late one's time", TimeRange(0, 1000 + kMessages - 5), EntityIdRange(ids.first(), ids.at(kMessages - 6))},
        {"the late one's second", TimeRange(1000 + kMessages - 5, 1000 + kMessages - 4),
         EntityIdRange(ids.at(kMessages - 5), late)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        steps.reset();
        EXPECT_EQ(dao()->selectTopLevelTextMessageIdsByRoomIdAndCreatedTime(m_room, c.window), c.expected);
        EXPECT_LT(steps.count(), kMessages);
    }
}

// The newest top-level message of a room (a rooms list asks it for every room) and a member's unread messages of
// the room, while the newest rows are a pending clearing's: neither steps over the hidden rows.
TEST_F(StorageImplTextMessageTableTest, TheNewestTopLevelMessageAndTheUnreadOnesSeekPastAPendingClearing)
{
    constexpr int kHidden = 10000;
    const qint64 kept = insertTextMessage(m_anna, m_room).textMessageId();
    const qint64 first = insertTextMessage(m_anna, m_room).textMessageId();
    qint64 last = first;
    for (int i = 1; i < kHidden; ++i)
        last = insertTextMessage(m_bert, m_room).textMessageId();
    const qint64 lateReply = insertTextMessage(m_bert, m_room, kept).textMessageId();
    insertTextMessage(m_bert, m_room, first);
    dao()->insertChatHistoryClearing(m_room, EntityIdRange(first, last));
    finishTurn();

    StepCounter steps(m_storage->daoContext()->database());
    EXPECT_EQ(dao()->selectLatestTopLevelTextMessageByRoomId(m_room).textMessageId(), kept);
    EXPECT_LT(steps.count(), kHidden);
    steps.reset();
    EXPECT_EQ(dao()->selectUnreadTextMessageIdsByUserIdAndRoomId(m_anna, m_room), (FlatSet<qint64>{kept, lateReply}));
    EXPECT_LT(steps.count(), kHidden);
}

// A page reaching into a short pending range of a room with long discussions before and after it costs no more than
// stepping over the range's rows: it does not visit every discussion row of the room to find the few in the range.
TEST_F(StorageImplTextMessageTableTest, APageMeetingAShortRangeOfARoomWithLongDiscussionsStepsOverTheRangeOnly)
{
    constexpr int kDiscussionRows = 10000;
    const qint64 early = insertTextMessage(m_anna, m_room).textMessageId();
    for (int i = 0; i < kDiscussionRows / 2; ++i)
        insertTextMessage(m_bert, m_room, early);
    const qint64 before = insertTextMessage(m_anna, m_room).textMessageId();
    const qint64 first = insertTextMessage(m_anna, m_room).textMessageId();
    for (int i = 0; i < 100; ++i)
        insertTextMessage(m_bert, m_room);
    // A discussion row inside the range under a message before it: the range's one visible row.
    const qint64 kept = insertTextMessage(m_bert, m_room, early).textMessageId();
    const qint64 after = insertTextMessage(m_anna, m_room).textMessageId();
    for (int i = 0; i < kDiscussionRows / 2; ++i)
        insertTextMessage(m_bert, m_room, after);
    dao()->insertChatHistoryClearing(m_room, EntityIdRange(first, kept));
    finishTurn();

    StepCounter steps(m_storage->daoContext()->database());
    EXPECT_EQ(idsOf(dao()->selectTextMessagesByRoomIdBetweenTextMessageIds(m_room, before - 1, after + 1, 100)),
              (QList<qint64>{before, kept, after}));
    EXPECT_LT(steps.count(), kDiscussionRows);
}

// A read of a room with many pending clearings costs each row it visits what one clearing would: the hiding condition
// seeks the one range that may hold a row's key instead of trying every range of the room. The room's 300 messages
// lie between 3,900 clearings of one message each, whose ids do not touch (another room's messages between them), as
// a member leaves them who posts and clears in a loop; each read is counted in the database's program steps against
// the rows and the ranges of the room (a read in pieces meets each range once).
TEST_F(StorageImplTextMessageTableTest, AReadOfARoomWithManyPendingClearingsCostsEachRowTheSame)
{
    constexpr int kVisible = 300;
    constexpr int kHiddenBetween = 13;
    constexpr int kRows = kVisible * (kHiddenBetween + 1);
    constexpr qint64 kStepsPerRowOrRange = 100;
    const qint64 base = dao()->nextTextMessageId() + 10;
    QList<qint64> visible;
    for (int i = 0; i < kRows; ++i) {
        const qint64 id = base + 2 * i;
        const bool isVisible = i % (kHiddenBetween + 1) == kHiddenBetween;
        dao()->insertTextMessage(TextMessage(id, isVisible ? m_anna : m_bert, m_room, 0, TextMessageType::Regular,
                                             TextMarkupType::TextPlain, QStringLiteral("m"), TextMessageProperties(),
                                             1000 + i, 1001 + i));
        if (isVisible)
            visible.append(id);
        else
            dao()->insertChatHistoryClearing(m_room, EntityIdRange(id, id));
    }
    finishTurn();
    ASSERT_EQ(dao()->selectChatHistoryClearings().size(), kRows - kVisible);

    StepCounter steps(m_storage->daoContext()->database());
    const struct {
        const char *name;
        std::function<void()> read;
    } cases[] = {
        {"unread candidates",
         [&] {
             EXPECT_EQ(dao()->selectUnreadTextMessagesSummaryByUserId(m_bert).unreadTextMessageIdsByRoomId().value(m_room),
                       FlatSet<qint64>(visible));
         }},
        {"authors", [&] { EXPECT_EQ(dao()->selectDistinctUserIdsByRoomId(m_room), FlatSet<qint64>{m_anna}); }},
        {"latest page",
         [&] {
             EXPECT_EQ(idsOf(dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, 0, 50)),
                       visible.mid(kVisible - 50));
         }},
        {"ids and modification times",
         [&] { EXPECT_EQ(dao()->selectTextMessageIdToLastModifiedByRoomId(m_room).keys(), visible); }},
        {"read marks", [&] { EXPECT_EQ(dao()->markTextMessagesInRoomAsRead(m_room, m_bert, 5), FlatSet<qint64>(visible)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        steps.reset();
        c.read();
        EXPECT_LT(steps.count(), kStepsPerRowOrRange * (kRows + kRows - kVisible));
        std::cout << c.name << ": " << steps.count() << " steps" << std::endl;
    }
}

// A room's clearings are kept apart from each other, as the hiding condition needs: those stored overlapping or
// touching before they were joined when stored are joined at the start, in the table too, and a new one joins those
// it overlaps or touches; each hides what it hid.
TEST_F(StorageImplTextMessageTableTest, OverlappingOrTouchingClearingsAreJoinedIntoOne)
{
    const qint64 base = dao()->nextTextMessageId() + 10;
    QList<qint64> ids;
    for (int i = 0; i < 9; ++i) {
        ids.append(base + i);
        dao()->insertTextMessage(TextMessage(base + i, m_anna, m_room, 0, TextMessageType::Regular,
                                             TextMarkupType::TextPlain, QStringLiteral("m"), TextMessageProperties(),
                                             1000 + i, 1001 + i));
    }
    execDirect(QStringLiteral("INSERT INTO CHAT_HISTORY_CLEARING VALUES (%1, %2, %4), (%1, %3, %5), (%1, %6, %6), "
                              "(%1, %8, %8), (%7, %2, %8)")
                   .arg(m_room)
                   .arg(base + 1)
                   .arg(base + 2)
                   .arg(base + 3)
                   .arg(base + 4)
                   .arg(base + 5)
                   .arg(m_otherRoom)
                   .arg(base + 7)
                   .toUtf8());
    finishTurn();
    reopen();
    const auto stored = [&] {
        finishTurn();
        return query(QStringLiteral("SELECT ROOM_ID, FIRST_TEXT_MESSAGE_ID, LAST_TEXT_MESSAGE_ID FROM "
                                    "CHAT_HISTORY_CLEARING ORDER BY 1, 2"),
                     3)
            .join(QLatin1Char(' '));
    };
    const auto row = [](qint64 room, qint64 first, qint64 last) {
        return QStringLiteral("%1|%2|%3 ").arg(room).arg(first).arg(last);
    };
    EXPECT_EQ(stored(), (row(m_room, base + 1, base + 5) + row(m_room, base + 7, base + 7)
                         + row(m_otherRoom, base + 1, base + 7))
                            .trimmed());
    EXPECT_EQ(idsOf(dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, 0, 100)),
              (QList<qint64>{ids[0], ids[6], ids[8]}));

    dao()->insertChatHistoryClearing(m_room, EntityIdRange(base + 6, base + 6));
    EXPECT_EQ(idsOf(dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, 0, 100)),
              (QList<qint64>{ids[0], ids[8]}));
    EXPECT_EQ(stored(), (row(m_room, base + 1, base + 7) + row(m_otherRoom, base + 1, base + 7)).trimmed());
    dao()->insertChatHistoryClearing(m_room, EntityIdRange(base + 2, base + 3));
    EXPECT_EQ(stored(), (row(m_room, base + 1, base + 7) + row(m_otherRoom, base + 1, base + 7)).trimmed());
    EXPECT_EQ(idsOf(dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, 0, 100)),
              (QList<qint64>{ids[0], ids[8]}));
}

// The pieces a page is read in while a clearing is pending answer exactly what one read with the hiding condition
// answers: every window of ids (at and inside each range's bounds), order and limit, top-level and discussion pages,
// with ranges that touch, overlap or hold a single id, another room's clearing over the same ids, a clearing stored
// and rolled back within the read's turn, and ids past 32 bits and near 2^53. The expected rows come from the rule
// itself: a row is hidden when its key (a discussion message's parent, else its own id) lies in a range of its room.
TEST_F(StorageImplTextMessageTableTest, APageReadInPiecesAnswersWhatTheHidingConditionAnswers)
{
    struct Row {
        qint64 id;
        qint64 parentId;
    };
    constexpr int kCount = 40;
    // Replies by their offset: the offset of the message each discusses.
    const QMap<int, int> parentOf = {{7, 2},   {8, 6},   {12, 11}, {13, 1},  {14, 3},  {24, 22},
                                     {27, 21}, {28, 20}, {33, 6},  {35, 3},  {38, 33}, {39, 26}};
    const QList<std::pair<int, int>> ranges = {{5, 9}, {10, 12}, {11, 15}, {20, 20}, {25, 30}};
    // Ids one apart (short ranges, which the read steps over row by row) and 100 apart (ranges read around).
    for (const auto &[base, spacing] : {std::pair<qint64, qint64>{qint64(1) << 20, 1}, {(qint64(1) << 32) - 17, 1},
                                        {(qint64(1) << 53) - 23, 1}, {qint64(1) << 21, 100},
                                        {(qint64(1) << 53) - 4023, 100}}) {
        SCOPED_TRACE(testing::Message() << base << " spaced " << spacing);
        // The id of an offset, and the last id a range ending at an offset hides.
        const auto at = [base = base, spacing = spacing](qint64 offset) { return base + spacing * offset; };
        const auto atEnd = [&at, spacing = spacing](qint64 offset) { return at(offset) + spacing - 1; };
        // Rooms of their own, so that a page of one holds only its rows.
        const qint64 room = insertRoom().roomId();
        const qint64 otherRoom = insertRoom().roomId();
        addMember(m_anna, room);
        addMember(m_anna, otherRoom);
        QList<Row> rows;
        for (int i = 0; i < kCount; ++i) {
            const qint64 id = at(i);
            // One id inside the first range and one after all of them belong to the other room.
            const qint64 roomId = i == 9 || i == 31 ? otherRoom : room;
            const qint64 parentId = parentOf.contains(i) ? at(parentOf.value(i)) : 0;
            dao()->insertTextMessage(TextMessage(id, m_anna, roomId, parentId, TextMessageType::Regular,
                                                 TextMarkupType::TextPlain, QStringLiteral("m"), TextMessageProperties(),
                                                 1000 + i, 1001 + i));
            if (roomId == room)
                rows.append({id, parentId});
        }
        for (const auto &[first, last] : ranges)
            dao()->insertChatHistoryClearing(room, EntityIdRange(at(first), atEnd(last)));
        dao()->insertChatHistoryClearing(otherRoom, EntityIdRange(at(0), at(kCount)));
        finishTurn();

        const auto check = [&](const QList<std::pair<int, int>> &hiding) {
            const auto isVisible = [&](const Row &row) {
                const qint64 key = row.parentId > 0 ? row.parentId : row.id;
                return std::none_of(hiding.cbegin(), hiding.cend(), [&](const auto &range) {
                    return at(range.first) <= key && key <= atEnd(range.second);
                });
            };
            // The newest `limit` (or oldest) of the visible rows that pass, ascending.
            const auto expected = [&](const std::function<bool(const Row &)> &passes, int limit, bool newest) {
                QList<qint64> ids;
                for (const Row &row : rows) {
                    if (isVisible(row) && passes(row))
                        ids.append(row.id);
                }
                return newest ? ids.mid(std::max<qsizetype>(0, ids.size() - limit)) : ids.mid(0, limit);
            };
            for (int from = -1; from <= kCount; ++from) {
                const qint64 after = at(from);
                for (const int limit : {1, 3, 100}) {
                    SCOPED_TRACE(testing::Message() << "from " << from << " limit " << limit);
                    EXPECT_EQ(idsOf(dao()->selectTextMessagesByRoomIdAfterTextMessageId(room, after, limit)),
                              expected([&](const Row &row) { return row.id > after; }, limit, true));
                    for (const int to : {from + 1, from + 2, from + 6, kCount + 1}) {
                        const qint64 before = at(to);
                        if (limit == 1) {
                            EXPECT_EQ(dao()
                                          ->selectTextMessageIdToLastModifiedByRoomIdAndRange(
                                              room, EntityIdRange(after, before))
                                          .keys(),
                                      expected([&](const Row &row) { return row.id >= after && row.id <= before; },
                                               kCount, true))
                                << "ids and modification times to " << to;
                        }
                        EXPECT_EQ(
                            idsOf(dao()->selectTextMessagesByRoomIdBetweenTextMessageIds(room, after, before, limit)),
                            expected([&](const Row &row) { return row.id > after && row.id < before; }, limit, true))
                            << "to " << to;
                    }
                    for (const int parent : {0, 3, 6, 20, 22, 33}) {
                        const qint64 parentId = parent == 0 ? 0 : at(parent);
                        const auto inDiscussion = [&](const Row &row) { return row.parentId == parentId; };
                        EXPECT_EQ(idsOf(dao()->selectDiscussionTextMessagesBefore(room, parentId, after, limit)),
                                  expected([&](const Row &row) { return inDiscussion(row) && row.id < after; },
                                           limit, true))
                            << "before, parent " << parent;
                        EXPECT_EQ(idsOf(dao()->selectDiscussionTextMessagesAfter(room, parentId, after, limit)),
                                  expected([&](const Row &row) { return inDiscussion(row) && row.id > after; },
                                           limit, false))
                            << "after, parent " << parent;
                    }
                }
            }
            const DiscussionChart chart = dao()->selectDiscussionChartRowsByRoomId(room);
            QList<qint64> topLevel;
            QMap<qint64, FlatSet<qint64>> discussions;
            for (const Row &row : rows) {
                if (!isVisible(row))
                    continue;
                if (row.parentId > 0) {
                    discussions[row.parentId].insert(row.id);
                } else {
                    topLevel.append(row.id);
                }
            }
            EXPECT_EQ(dao()->selectTextMessageIdToLastModifiedByRoomId(room).keys(),
                      expected([](const Row &) { return true; }, kCount, true));
            EXPECT_EQ(chart.topLevelTextMessageIds(), FlatSet<qint64>(topLevel));
            EXPECT_EQ(chart.discussionTextMessageIdsByTopLevelTextMessageId(), discussions);
        };
        {
            SCOPED_TRACE("committed clearings");
            check(ranges);
        }
        {
            SCOPED_TRACE("a clearing stored in the read's turn");
            dao()->insertChatHistoryClearing(room, EntityIdRange(at(16), atEnd(19)));
            QList<std::pair<int, int>> more = ranges;
            more.append({16, 19});
            check(more);
            CommitGate::rollBack();
        }
        {
            SCOPED_TRACE("the same clearing rolled back");
            check(ranges);
        }
        finishTurn();
    }
}

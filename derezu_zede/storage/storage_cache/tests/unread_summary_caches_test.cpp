#include "log_capture.h"
#include "storage_cache_fixture.h"

#include "arg_list.h"
#include "impl/entity_summary_checksum_cache.h"
#include "impl/unread_text_messages_summary_cache.h"
#include "text_message_dao.h"
#include "user_to_room_relation_dao.h"

namespace {

class UnreadSummaryCachesTest : public StorageCacheFixture
{
protected:
    void SetUp() override
    {
        StorageCacheFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
        m_cyd = insertUser(QStringLiteral("cyd")).userId();
        m_room = insertRoom().roomId();
        m_otherRoom = insertRoom().roomId();
        for (const qint64 user : {m_ann, m_bob, m_cyd})
            addMember(user, m_room);
        addMember(m_ann, m_otherRoom);
    }

    TextMessageDao *dao() const { return cache()->textMessageDao(); }
    TextMessageDao *table() const { return raw()->textMessageDao(); }
    QMap<qint64, FlatSet<qint64>> unread(qint64 userId) const
    {
        return dao()->selectUnreadTextMessagesSummaryByUserId(userId).unreadTextMessageIdsByRoomId();
    }
    QMap<qint64, FlatSet<qint64>> unreadInTable(qint64 userId) const
    {
        return table()->selectUnreadTextMessagesSummaryByUserId(userId).unreadTextMessageIdsByRoomId();
    }

    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_cyd = 0;
    qint64 m_room = 0;
    qint64 m_otherRoom = 0;
};

TEST_F(UnreadSummaryCachesTest, WritesKeepACachedSummaryEqualToTheTable)
{
    EXPECT_TRUE(unread(m_bob).isEmpty()); // bob is cached, ann and cyd are not

    const TextMessage first = insertTextMessage(m_ann, m_room);
    const TextMessage readByBob = readBy(newTextMessage(m_ann, m_room), m_bob);
    dao()->insertTextMessage(readByBob);
    EXPECT_EQ(unread(m_bob), (QMap<qint64, FlatSet<qint64>>{{m_room, {first.textMessageId()}}}));

    // Deleting the last unread message leaves no empty room behind.
    dao()->deleteTextMessageByTextMessageId(first.textMessageId());
    EXPECT_TRUE(unread(m_bob).isEmpty());

    // An update is accounted afresh: the edit leaves ann as the only reader, so bob has it unread again.
    TextMessage edited = readByBob;
    edited.markAsModifiedBy(m_ann);
    dao()->updateTextMessage(edited);
    EXPECT_EQ(unread(m_bob), unreadInTable(m_bob));
    EXPECT_EQ(unread(m_bob).value(m_room), FlatSet<qint64>{readByBob.textMessageId()});
    EXPECT_EQ(unread(m_cyd), unreadInTable(m_cyd));
}

TEST_F(UnreadSummaryCachesTest, ReadMarksRemoveMessagesAndRooms)
{
    const TextMessage a = insertTextMessage(m_bob, m_room);
    const TextMessage b = insertTextMessage(m_bob, m_room);
    const TextMessage c = insertTextMessage(m_bob, m_otherRoom);
    ASSERT_EQ(unread(m_ann).size(), 2);

    dao()->updateTextMessageProperties(FlatSet<qint64>{a.textMessageId(), c.textMessageId()}, m_ann, 10);
    EXPECT_EQ(unread(m_ann), (QMap<qint64, FlatSet<qint64>>{{m_room, {b.textMessageId()}}}));
    EXPECT_EQ(dao()->markTextMessagesInRoomAsRead(m_room, m_ann, 20), FlatSet<qint64>{b.textMessageId()});
    EXPECT_TRUE(unread(m_ann).isEmpty());
    EXPECT_EQ(unread(m_ann), unreadInTable(m_ann));
}

TEST_F(UnreadSummaryCachesTest, AMessageWhoseReadMarkCannotBeStoredStaysUnreadAfterTheRoomIsMarked)
{
    const TextMessage readable = insertTextMessage(m_bob, m_room);
    const TextMessage unreadable = insertTextMessage(m_bob, m_room);
    execDirect("UPDATE TEXT_MESSAGE SET PROPERTIES = X'FF' WHERE TEXT_MESSAGE_ID = "
               + QByteArray::number(unreadable.textMessageId()));
    ASSERT_EQ(unread(m_ann).value(m_room), (FlatSet<qint64>{readable.textMessageId(), unreadable.textMessageId()}));

    LogCapture log;
    EXPECT_EQ(dao()->markTextMessagesInRoomAsRead(m_room, m_ann, 20), FlatSet<qint64>{readable.textMessageId()});
    EXPECT_EQ(unread(m_ann), unreadInTable(m_ann));
    EXPECT_EQ(unread(m_ann).value(m_room), FlatSet<qint64>{unreadable.textMessageId()});
}

TEST_F(UnreadSummaryCachesTest, JoiningOrLeavingARoomDropsTheUsersSummary)
{
    const qint64 late = insertUser(QStringLiteral("late")).userId();
    const TextMessage before = insertTextMessage(m_ann, m_room);
    EXPECT_TRUE(unread(late).isEmpty());

    addMember(late, m_room);
    EXPECT_EQ(unread(late), (QMap<qint64, FlatSet<qint64>>{{m_room, {before.textMessageId()}}}));

    cache()->userToRoomRelationDao()->deleteUserToRoomRelationByUserIdAndRoomId(late, m_room);
    EXPECT_TRUE(unread(late).isEmpty());
}

TEST_F(UnreadSummaryCachesTest, ChecksumsArePerPageSizeBoundedPerRoomAndDroppedByWrites)
{
    insertTextMessage(m_ann, m_room);
    insertTextMessage(m_ann, m_room);
    insertTextMessage(m_ann, m_room);
    const QByteArray by2 = dao()->selectTextMessagePagesChecksumByRoomId(m_room, 2);
    const QByteArray by50 = dao()->selectTextMessagePagesChecksumByRoomId(m_room, 50);
    EXPECT_EQ(by2, table()->selectTextMessagePagesChecksumByRoomId(m_room, 2));
    EXPECT_EQ(by50, table()->selectTextMessagePagesChecksumByRoomId(m_room, 50));
    EXPECT_NE(by2, by50);

    // A client asking many page sizes cannot grow the room's entry: the oldest computations go.
    storage_cache_impl::EntitySummaryChecksumCache checksums([&](qint64 roomId) {
        return table()->selectTextMessageIdToLastModifiedByRoomId(roomId);
    });
    for (qint64 pageSize = 1; pageSize <= 100; ++pageSize)
        checksums.checksum(m_room, pageSize);
    storage_cache_impl::EntitySummaryChecksumCache restored([](qint64) { return EntityIdToLastModifiedMap(); });
    ASSERT_TRUE(restored.fromByteArray(checksums.toByteArray()));
    // Restored from the snapshot, the kept sizes answer without the (now empty) source.
    EXPECT_EQ(restored.checksum(m_room, 100), table()->selectTextMessagePagesChecksumByRoomId(m_room, 100));
    EXPECT_EQ(restored.checksum(m_room, 97), table()->selectTextMessagePagesChecksumByRoomId(m_room, 97));
    EXPECT_NE(restored.checksum(m_room, 1), table()->selectTextMessagePagesChecksumByRoomId(m_room, 1));

    insertTextMessage(m_ann, m_room);
    EXPECT_NE(dao()->selectTextMessagePagesChecksumByRoomId(m_room, 50), by50);
    EXPECT_EQ(dao()->selectTextMessagePagesChecksumByRoomId(m_room, 50),
              table()->selectTextMessagePagesChecksumByRoomId(m_room, 50));
}

TEST_F(UnreadSummaryCachesTest, AuthorsFollowInsertsAndIdChangingUpdates)
{
    const TextMessage byAnn = insertTextMessage(m_ann, m_room);
    EXPECT_EQ(dao()->selectDistinctUserIdsByRoomId(m_room), FlatSet<qint64>{m_ann});
    insertTextMessage(m_bob, m_room);
    EXPECT_EQ(dao()->selectDistinctUserIdsByRoomId(m_room), (FlatSet<qint64>{m_ann, m_bob}));

    // A text edit keeps the held set: a row written behind the cache stays unseen.
    table()->insertTextMessage(newTextMessage(m_cyd, m_room));
    TextMessage edited = byAnn;
    edited.setText(QStringLiteral("edited"));
    dao()->updateTextMessage(edited);
    EXPECT_EQ(dao()->selectDistinctUserIdsByRoomId(m_room), (FlatSet<qint64>{m_ann, m_bob}));

    // A move drops the old room and loads the new one.
    dao()->updateTextMessage(withRoomAndTime(byAnn, m_otherRoom, 4000));
    EXPECT_EQ(dao()->selectDistinctUserIdsByRoomId(m_room), (FlatSet<qint64>{m_bob, m_cyd}));
    EXPECT_EQ(dao()->selectDistinctUserIdsByRoomId(m_otherRoom), FlatSet<qint64>{m_ann});
}

TEST_F(UnreadSummaryCachesTest, ASnapshotSectionThatDoesNotDecodeLeavesTheSummariesAlone)
{
    storage_cache_impl::UnreadTextMessagesSummaryCache summaries(table(), cache());
    const TextMessage message = insertTextMessage(m_bob, m_room);
    summaries.summary(m_ann);
    const QByteArray good = summaries.toByteArray();

    ArgList emptyElement;
    emptyElement.appendByteArray(QByteArray());
    ArgList badElement;
    badElement.appendByteArray(UnreadTextMessagesSummary(m_cyd, {}).toByteArray());
    badElement.appendByteArray("junk");

    LogCapture log;
    EXPECT_FALSE(summaries.fromByteArray(emptyElement.toByteArray()));
    EXPECT_FALSE(summaries.fromByteArray(badElement.toByteArray()));
    EXPECT_EQ(summaries.size(), 1);
    EXPECT_EQ(summaries.summary(m_ann).unreadTextMessageIdsByRoomId().value(m_room),
              FlatSet<qint64>{message.textMessageId()});

    storage_cache_impl::UnreadTextMessagesSummaryCache fresh(table(), cache());
    ASSERT_TRUE(fresh.fromByteArray(good));
    EXPECT_EQ(fresh.toByteArray(), good);
}

} // namespace

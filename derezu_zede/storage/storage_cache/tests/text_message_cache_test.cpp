/*
 * Tests what TextMessageCache holds, which writes change, drop or keep it, and how a rollback
 * undoes that. Most tests first ask a question so that its answer is held, then write through
 * table() behind the cache and ask again: an old answer shows it was held, a new one that the
 * table was read. RoomDropsTest applies this to two rooms, where work in one must leave the
 * other's answers alone. Writes are gathered into a turn that commits or rolls back as a whole, so
 * its tests finish the turn wherever earlier rows must outlast a rollback.
 */
#include "log_capture.h"
#include "storage_cache_fixture.h"

#include "commit_gate.h"
#include "data_layer_exception.h"
#include "impl/text_message_cache.h"
#include "text_message_dao.h"

namespace {

// One user and two rooms. The user joins neither room here; RoomDropsTest adds the memberships
// that its unread summaries need.
class TextMessageCacheTest : public StorageCacheFixture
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
    storage_cache_impl::TextMessageCache *textMessageCache() const
    {
        // Unchecked cast that gives access to clear(), toString() and the snapshot bytes of the
        // sub-cache.
        return static_cast<storage_cache_impl::TextMessageCache *>(dao());
    }
    // The same message with a new text, written straight into the table.
    void changeTextBehindTheCache(const TextMessage &textMessage)
    {
        // Works on a copy, so the caller's message keeps the old text to compare with. The
        // last-modified time does not change.
        TextMessage changed = textMessage;
        changed.setText(QStringLiteral("changed behind the cache"));
        table()->updateTextMessage(changed);
    }

    qint64 m_user = 0;
    qint64 m_room = 0;
    qint64 m_otherRoom = 0;
};

TEST_F(TextMessageCacheTest, AFoundMessageIsKeptAndAnAbsentIdIsAskedEveryTime)
{
    const TextMessage message = insertTextMessage(m_user, m_room);
    // The first question puts the message into the hash; inserting it did not.
    EXPECT_EQ(dao()->selectTextMessageByTextMessageId(message.textMessageId()), message);
    changeTextBehindTheCache(message);
    EXPECT_EQ(dao()->selectTextMessageByTextMessageId(message.textMessageId()).text(), message.text());

    const TextMessage later = newTextMessage(m_user, m_room);
    // The null answer is not remembered, unlike that of the server properties, so the same id is
    // found once the row exists.
    EXPECT_TRUE(dao()->selectTextMessageByTextMessageId(later.textMessageId()).isNull());
    table()->insertTextMessage(later);
    EXPECT_EQ(dao()->selectTextMessageByTextMessageId(later.textMessageId()), later);
}

TEST_F(TextMessageCacheTest, SeveralMessagesComeFromTheTableAndTheHashAlike)
{
    const TextMessage a = insertTextMessage(m_user, m_room);
    const TextMessage b = insertTextMessage(m_user, m_room);
    const TextMessage c = insertTextMessage(m_user, m_otherRoom);
    dao()->selectTextMessageByTextMessageId(b.textMessageId()); // b held, a and c not
    changeTextBehindTheCache(b);

    // Out of order, with one unknown id and one given twice. The answer has each existing message
    // once, ascending by id, whether it was held or read.
    const TextMessageSet set =
        dao()->selectTextMessagesByTextMessageIds({c.textMessageId(), 999, b.textMessageId(), a.textMessageId(),
                                                   c.textMessageId()});
    ASSERT_EQ(set.size(), 3);
    EXPECT_EQ(set.at(0), a);
    EXPECT_EQ(set.at(1), b); // from the hash: the change behind the cache is not seen
    EXPECT_EQ(set.at(2), c);
    // All three messages are held now: a and c were added by the call above. Two rooms of authors
    // are held as well, although the test never asked for them.
    EXPECT_EQ(textMessageCache()->toString(),
              "TextMessageCache[m_textMessageHash.size()=3, m_textMessageIdToLastModifiedCache.size()=0, "
              "m_unreadTextMessagesSummaryCache.size()=0, m_textMessageSummaryChecksumCache.size()=0, "
              "m_userIdsByRoomIdCache.size()=2, m_discussionChartCache.size()=0, m_issueChartCache.size()=0]");
}

TEST_F(TextMessageCacheTest, RefusedWritesThrowAndChangeNothing)
{
    const TextMessage stored = insertTextMessage(m_user, m_room);
    const TextMessage absent = newTextMessage(m_user, m_room);
    // The same id with another text, so an insert that overwrote the row would show in the last
    // checks.
    TextMessage duplicate = stored;
    duplicate.setText(QStringLiteral("other"));

    LogCapture log;
    EXPECT_THROW(dao()->insertTextMessage(duplicate), DataLayerException);
    EXPECT_THROW(dao()->updateTextMessage(absent), DataLayerException);
    EXPECT_THROW(dao()->deleteTextMessageByTextMessageId(absent.textMessageId()), DataLayerException);
    // One message for each refused call, in the order of the calls: an insert needs a free id,
    // while an update or a delete needs an existing one.
    EXPECT_EQ(log.criticals(), (QStringList{"TextMessage already exists in database.",
                                            "TextMessage not found in database.",
                                            "TextMessage not found in database."}));
    // Asked of the table directly, so a wrong row could not hide behind a held copy.
    EXPECT_EQ(table()->selectTextMessageByTextMessageId(stored.textMessageId()), stored);
    EXPECT_TRUE(table()->selectTextMessageByTextMessageId(absent.textMessageId()).isNull());
}

TEST_F(TextMessageCacheTest, AnUpdateStoredDifferentlyEmptiesTheCacheAndThrows)
{
    const TextMessage message = insertTextMessage(m_user, m_room);
    // Loads the room's map, so there is something held that the failed update has to drop.
    EXPECT_EQ(dao()->selectTextMessageIdToLastModifiedByRoomId(m_room).size(), 1);
    // The table rewrites every update behind the writer's back.
    execDirect("CREATE TRIGGER TEST_MANGLE AFTER UPDATE ON TEXT_MESSAGE BEGIN UPDATE TEXT_MESSAGE SET "
               "LAST_MODIFIED_UTC_MILLIS = 1 WHERE TEXT_MESSAGE_ID = NEW.TEXT_MESSAGE_ID; END");

    LogCapture log;
    // The update writes 7777 and the trigger turns it into 1, so the stored row is not the one
    // given and the call throws. The row keeps the 1: the throw does not undo the write.
    EXPECT_THROW(dao()->updateTextMessage(withRoomAndTime(message, m_room, 7777)), DataLayerException);
    EXPECT_EQ(log.criticals(), QStringList{"Could not update TextMessage in database."});
    // Nothing cached can disagree with the table: the room's map is read again.
    EXPECT_EQ(dao()->selectTextMessageIdToLastModifiedByRoomId(m_room).value(message.textMessageId()), 1);
}

TEST_F(TextMessageCacheTest, AnUpdateMovingRoomsMovesTheEntryBetweenHeldMaps)
{
    const TextMessage message = insertTextMessage(m_user, m_room);
    // Both maps and the message are held before the move, so the update has to correct three
    // places.
    dao()->selectTextMessageIdToLastModifiedByRoomId(m_room);
    dao()->selectTextMessageIdToLastModifiedByRoomId(m_otherRoom);
    dao()->selectTextMessageByTextMessageId(message.textMessageId());

    const TextMessage moved = withRoomAndTime(message, m_otherRoom, 9000);
    dao()->updateTextMessage(moved);
    // The maps are not read again: an entry written behind the cache stays unseen.
    table()->insertTextMessage(newTextMessage(m_user, m_room));

    // The table has a new message in this room by now. An empty answer therefore means that the
    // held map was corrected by taking the moved entry out, not read again.
    EXPECT_TRUE(dao()->selectTextMessageIdToLastModifiedByRoomId(m_room).isEmpty());
    EXPECT_EQ(dao()->selectTextMessageIdToLastModifiedByRoomId(m_otherRoom),
              (EntityIdToLastModifiedMap{{message.textMessageId(), 9000}}));
    EXPECT_EQ(dao()->selectTextMessageByTextMessageId(message.textMessageId()), moved);
}

TEST_F(TextMessageCacheTest, ARangeQueryLoadsAndKeepsTheWholeRoom)
{
    const TextMessage a = insertTextMessage(m_user, m_room);
    const TextMessage b = insertTextMessage(m_user, m_room);
    // The answer is cut to the one id asked for, but the map loaded for it covers the room.
    EXPECT_EQ(dao()->selectTextMessageIdToLastModifiedByRoomIdAndRange(
                  m_room, EntityIdRange(b.textMessageId(), b.textMessageId())),
              (EntityIdToLastModifiedMap{{b.textMessageId(), 2000}}));
    table()->deleteTextMessageByTextMessageId(a.textMessageId());
    // The table has just one of the two messages left, so a size of 2 shows that the range query
    // had kept both.
    EXPECT_EQ(dao()->selectTextMessageIdToLastModifiedByRoomId(m_room).size(), 2);
}

TEST_F(TextMessageCacheTest, ReadMarksDropTheMessagesButKeepMapsAndChecksums)
{
    const TextMessage message = insertTextMessage(m_user, m_room);
    dao()->selectTextMessageByTextMessageId(message.textMessageId());
    // Held before the read mark. The comparison with the table makes sure that the value kept is a
    // right one to begin with.
    const QByteArray checksum = dao()->selectTextMessagePagesChecksumByRoomId(m_room, 50);
    EXPECT_EQ(checksum, table()->selectTextMessagePagesChecksumByRoomId(m_room, 50));

    dao()->updateTextMessageProperties(FlatSet<qint64>{message.textMessageId()}, m_user, 4242);
    // Properties are part of the message, so the held copy is out of date after the mark and has
    // to be read again.
    EXPECT_EQ(dao()->selectTextMessageByTextMessageId(message.textMessageId()),
              readBy(message, m_user, 4242)); // read again from the table
    table()->insertTextMessage(newTextMessage(m_user, m_room));
    // The maps and checksums stay right without a new read, because a read mark leaves the
    // last-modified time as it was. The message just written behind the cache would change both
    // answers if they were read again.
    EXPECT_EQ(dao()->selectTextMessagePagesChecksumByRoomId(m_room, 50), checksum);
    EXPECT_EQ(dao()->selectTextMessageIdToLastModifiedByRoomId(m_room).size(), 1);
}

TEST_F(TextMessageCacheTest, BulkDeletesEmptyEverySubCache)
{
    const User bob = insertUser(QStringLiteral("bob"));
    const TextMessage kept = insertTextMessage(m_user, m_otherRoom);
    insertTextMessage(bob.userId(), m_room);
    dao()->selectTextMessageIdToLastModifiedByRoomId(m_otherRoom);
    dao()->selectDiscussionChartRowsByRoomId(m_otherRoom);

    // bob wrote nothing in the other room, yet its map and chart are dropped too: a delete by user
    // is not tied to one room.
    dao()->deleteTextMessagesByUserId(bob.userId());
    EXPECT_EQ(textMessageCacheSizes(), storage_cache_impl::TextMessageCache::Sizes());
    EXPECT_EQ(dao()->selectTextMessageIdToLastModifiedByRoomId(m_otherRoom).keys(),
              QList<qint64>{kept.textMessageId()});
}

// What the caches hold of a room that nothing changed: the room's id map, chart, authors, a message of it and a
// member's unread messages in it. One message is written behind the cache first, so what is held shows whether it
// was read again.
class RoomDropsTest : public TextMessageCacheTest
{
protected:
    void SetUp() override
    {
        TextMessageCacheTest::SetUp();
        // Membership in both rooms lets the user's unread summary cover both.
        addMember(m_user, m_room);
        addMember(m_user, m_otherRoom);
        m_bob = insertUser(QStringLiteral("bob")).userId();
        m_kept = insertTextMessage(m_bob, m_otherRoom);
        m_visible = insertTextMessage(m_bob, m_room);
        // Commits the rows above, so a rollback in a test undoes the test's own writes and not
        // these.
        finishTurn();
    }

    void holdBothRooms()
    {
        // Fills the sub-caches for both rooms, so that a test can see one room's entries dropped
        // while the other's stay.
        for (const qint64 room : {m_room, m_otherRoom}) {
            dao()->selectTextMessageIdToLastModifiedByRoomId(room);
            dao()->selectDiscussionChartRowsByRoomId(room);
            dao()->selectDistinctUserIdsByRoomId(room);
        }
        dao()->selectTextMessageByTextMessageId(m_kept.textMessageId());
        dao()->selectUnreadTextMessagesSummaryByUserId(m_user);
    }
    void writeBehindTheCacheInTheOtherRoom()
    {
        // By m_user, who has no other message in this room: a fresh read would show one more id,
        // one more top-level message and a second author.
        table()->insertTextMessage(newTextMessage(m_user, m_otherRoom));
        changeTextBehindTheCache(m_kept);
        // Committed at once; left in the open turn, the row would vanish with a later rollback and
        // prove nothing.
        finishTurn();
    }
    // The other room as it was held: nothing of it was read again.
    void expectTheOtherRoomHeld()
    {
        // Each answer names m_kept or its author alone, though the table holds another message and
        // a changed text by now.
        EXPECT_EQ(dao()->selectTextMessageIdToLastModifiedByRoomId(m_otherRoom).keys(),
                  QList<qint64>{m_kept.textMessageId()});
        EXPECT_EQ(dao()->selectDiscussionChartRowsByRoomId(m_otherRoom).topLevelTextMessageIds(),
                  FlatSet<qint64>{m_kept.textMessageId()});
        EXPECT_EQ(dao()->selectDistinctUserIdsByRoomId(m_otherRoom), FlatSet<qint64>{m_bob});
        EXPECT_EQ(dao()->selectTextMessageByTextMessageId(m_kept.textMessageId()), m_kept);
        EXPECT_EQ(dao()->selectUnreadTextMessagesSummaryByUserId(m_user).unreadTextMessageIdsByRoomId().value(
                      m_otherRoom),
                  FlatSet<qint64>{m_kept.textMessageId()});
    }
    // The room as the table shows it, through every answer held before.
    void expectTheRoomAsTheTable(const QList<qint64> &ids)
    {
        // The ids are compared as a list, so they must be passed in the order of the map's keys.
        // They must also be top-level and unread by m_user, since the chart and the summary are
        // held against the same ids.
        EXPECT_EQ(dao()->selectTextMessageIdToLastModifiedByRoomId(m_room).keys(), ids);
        EXPECT_EQ(dao()->selectDiscussionChartRowsByRoomId(m_room).topLevelTextMessageIds(), FlatSet<qint64>(ids));
        EXPECT_EQ(dao()->selectUnreadTextMessagesSummaryByUserId(m_user).unreadTextMessageIdsByRoomId().value(m_room),
                  FlatSet<qint64>(ids));
        EXPECT_EQ(dao()->selectTextMessagePagesChecksumByRoomId(m_room, 50),
                  table()->selectTextMessagePagesChecksumByRoomId(m_room, 50));
    }

    qint64 m_bob = 0;
    TextMessage m_kept;
    TextMessage m_visible;
};

TEST_F(RoomDropsTest, AClearingDropsWhatWasHeldOfItsRoomOnly)
{
    const TextMessage cleared = insertTextMessage(m_user, m_room);
    // By bob, but below m_user's message: clearing the parent hides the reply as well, although
    // the cleared range names the parent's id alone.
    const TextMessage reply = insertTextMessage(m_bob, m_room, cleared.textMessageId());
    finishTurn();
    holdBothRooms();
    // Held on purpose, to show that a message outside the cleared range is dropped from the hash
    // too.
    dao()->selectTextMessageByTextMessageId(reply.textMessageId());
    dao()->selectDistinctUserIdsByRoomId(m_room);
    writeBehindTheCacheInTheOtherRoom();

    dao()->insertChatHistoryClearing(m_room, EntityIdRange(cleared.textMessageId(), cleared.textMessageId()));
    expectTheRoomAsTheTable({m_visible.textMessageId()});
    EXPECT_TRUE(dao()->selectTextMessageByTextMessageId(reply.textMessageId()).isNull());
    // m_user's one message in the room was cleared, so only bob is left as an author.
    EXPECT_EQ(dao()->selectDistinctUserIdsByRoomId(m_room), FlatSet<qint64>{m_bob});
    expectTheOtherRoomHeld();
    // The same question is asked again after the turn has ended: answers loaded while it was open
    // must still be right once it is committed.
    finishTurn();
    expectTheRoomAsTheTable({m_visible.textMessageId()});
}

TEST_F(RoomDropsTest, ARolledBackTurnDropsWhatItsWritesChangedOnly)
{
    holdBothRooms();
    writeBehindTheCacheInTheOtherRoom();

    LogCapture log;
    insertTextMessage(m_bob, m_room);
    // A second kind of change in the same turn: after the rollback the inserted message must be
    // gone and m_visible unread again.
    dao()->markTextMessagesInRoomAsRead(m_room, m_user, 10);
    ASSERT_TRUE(CommitGate::isHolding());
    CommitGate::rollBack();
    expectTheRoomAsTheTable({m_visible.textMessageId()});
    expectTheOtherRoomHeld();

    // A read mark on a message of a room held for the user, rolled back: the message is unread again.
    dao()->updateTextMessageProperties(FlatSet<qint64>{m_kept.textMessageId()}, m_user, 20);
    // Inside the turn the mark shows at once: the message is no longer among the unread ones.
    EXPECT_TRUE(dao()->selectUnreadTextMessagesSummaryByUserId(m_user).unreadTextMessageIdsByRoomId().value(
        m_otherRoom).isEmpty());
    CommitGate::rollBack();
    // The whole map is compared with the table's, so neither the undone mark nor an outdated list
    // may remain for either room.
    EXPECT_EQ(dao()->selectUnreadTextMessagesSummaryByUserId(m_user).unreadTextMessageIdsByRoomId(),
              table()->selectUnreadTextMessagesSummaryByUserId(m_user).unreadTextMessageIdsByRoomId());
}

// A clearing only takes messages out of sight: a member's unread messages of the room are those held that reads still
// see, looked up by id, not the room read again (a message written behind the cache shows which). An entry too large
// to look up is read again whole.
TEST_F(RoomDropsTest, AClearingKeepsAMembersUnreadMessagesOfItsRoomThatReadsStillSee)
{
    const TextMessage cleared = insertTextMessage(m_bob, m_room);
    const TextMessage reply = insertTextMessage(m_bob, m_room, cleared.textMessageId());
    const TextMessage later = insertTextMessage(m_bob, m_room);
    finishTurn();
    dao()->selectUnreadTextMessagesSummaryByUserId(m_user);
    // Stored behind the held summary. It is unread in the table but unknown to the cache, so its
    // presence tells a new read of the room from a filtered old entry.
    const TextMessage behind = newTextMessage(m_bob, m_room);
    table()->insertTextMessage(behind);
    finishTurn();

    dao()->insertChatHistoryClearing(m_room, EntityIdRange(cleared.textMessageId(), cleared.textMessageId()));
    // Of the four ids held, the cleared message and its reply fall out. The message written behind
    // the cache is missing, so the held ids were filtered.
    EXPECT_EQ(dao()->selectUnreadTextMessagesSummaryByUserId(m_user).unreadTextMessageIdsByRoomId().value(m_room),
              (FlatSet<qint64>{m_visible.textMessageId(), later.textMessageId()}));
    expectTheOtherRoomHeld();
    finishTurn();

    // More unread messages of the room than are looked up by id: the room is read again.
    for (int i = 0; i < 1000; ++i)
        insertTextMessage(m_bob, m_room);
    finishTurn();
    // The held entry now has m_visible, the later message, the thousand and this one, 1003 ids in
    // all.
    const TextMessage second = insertTextMessage(m_bob, m_room);
    finishTurn();
    dao()->insertChatHistoryClearing(m_room, EntityIdRange(second.textMessageId(), second.textMessageId()));
    EXPECT_EQ(dao()->selectUnreadTextMessagesSummaryByUserId(m_user).unreadTextMessageIdsByRoomId().value(m_room),
              table()->selectUnreadTextMessageIdsByUserIdAndRoomId(m_user, m_room));
    // The message written behind the cache turns up at last, which proves that the room was read
    // whole this time.
    EXPECT_TRUE(dao()->selectUnreadTextMessagesSummaryByUserId(m_user).unreadTextMessageIdsByRoomId().value(m_room)
                    .contains(behind.textMessageId()));
    // Still hidden by the first clearing: reading the room again must respect older clearings too.
    EXPECT_FALSE(dao()->selectUnreadTextMessagesSummaryByUserId(m_user).unreadTextMessageIdsByRoomId().value(m_room)
                     .contains(reply.textMessageId()));
}

// The steps held for a turn's commit run after it, in order; one that writes opens the next turn before the steps
// after it have run. What that write changed is still dropped when its own turn is rolled back (here by the last
// step, in place of a commit that fails on a full disk).
TEST_F(RoomDropsTest, AWriteOfAStepHeldForTheTurnBeforeIsDroppedWhenItsTurnRollsBack)
{
    holdBothRooms();
    // The turn opens with a write that touches no room, so the step below is held ahead of what the rooms' writes
    // hold.
    insertUser(QStringLiteral("carl"));
    ASSERT_TRUE(CommitGate::isHolding());
    // The first step after the commit: its write opens a second turn, ahead of the steps that the
    // next insert adds to the first turn.
    CommitGate::afterCommit([this] { insertTextMessage(m_bob, m_otherRoom); });
    const TextMessage committed = insertTextMessage(m_bob, m_room);
    // Held last, so it runs after the steps of both writes and rolls back the second turn, which
    // the first step opened.
    CommitGate::afterCommit([] {
        ASSERT_TRUE(CommitGate::isHolding());
        CommitGate::rollBack();
    });

    LogCapture log;
    // Commits the first turn and then runs its steps in order. Nothing is held afterwards, because
    // the second turn has been rolled back.
    CommitGate::commitNow();
    ASSERT_FALSE(CommitGate::isHolding());
    // The message of the first turn was committed and must survive the rollback of the second.
    expectTheRoomAsTheTable({m_visible.textMessageId(), committed.textMessageId()});
    // The step's message is gone from the table, so a held map that still listed it would differ
    // here.
    EXPECT_EQ(dao()->selectTextMessageIdToLastModifiedByRoomId(m_otherRoom).keys(),
              table()->selectTextMessageIdToLastModifiedByRoomId(m_otherRoom).keys());
    EXPECT_EQ(dao()->selectDistinctUserIdsByRoomId(m_otherRoom), FlatSet<qint64>{m_bob});
    EXPECT_EQ(dao()->selectUnreadTextMessagesSummaryByUserId(m_user).unreadTextMessageIdsByRoomId(),
              table()->selectUnreadTextMessagesSummaryByUserId(m_user).unreadTextMessageIdsByRoomId());
}

TEST_F(TextMessageCacheTest, PageLimitsAreHeldBetweenOneAndAThousand)
{
    QList<qint64> ids;
    // Two messages more than the upper limit, written straight into the table.
    for (int i = 0; i < 1002; ++i) {
        const TextMessage message = newTextMessage(m_user, m_room);
        table()->insertTextMessage(message);
        ids.append(message.textMessageId());
    }
    // A negative limit would read the whole room.
    EXPECT_EQ(dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, 0, 5000).size(), 1000);
    const TextMessageSet newest = dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, 0, -1);
    ASSERT_EQ(newest.size(), 1);
    // With room for a single message the newest is returned, not the first one after the given id.
    EXPECT_EQ(newest.at(0).textMessageId(), ids.last());
    // A limit of 0 is raised to 1 just like a negative one, while the 2 below lies within the
    // bounds and is used as it is.
    EXPECT_EQ(dao()->selectDiscussionTextMessagesBefore(m_room, 0, ids.last() + 1, 0).size(), 1);
    EXPECT_EQ(dao()->selectTextMessagesByRoomIdAfterTextMessageId(m_room, 0, 2).size(), 2);
}

TEST_F(TextMessageCacheTest, TheSnapshotSectionOfAnEmptyCacheIsThreeEmptyElements)
{
    textMessageCache()->clear();
    const QByteArray bytes = textMessageCache()->toByteArray();
    // Three elements of 5 bytes each, one for each saved sub-cache: the 15 bytes of payload in the
    // snapshot of empty caches.
    EXPECT_EQ(bytes, QByteArray::fromHex("180000000018000000001800000000"));
    EXPECT_TRUE(textMessageCache()->fromByteArray(bytes));
    EXPECT_EQ(textMessageCacheSizes(), storage_cache_impl::TextMessageCache::Sizes());
}

TEST_F(TextMessageCacheTest, TheTableHoldsAtMostTenThousandMessagesAndEvictsTheOldestUse)
{
    QList<TextMessage> messages;
    // The loop includes MaximumCount itself, which makes one message more than the hash can hold.
    for (qint64 i = 0; i <= storage_cache_impl::TextMessageHash::MaximumCount; ++i) {
        messages.append(newTextMessage(m_user, m_room));
        table()->insertTextMessage(messages.last());
    }
    // Fills the hash to its limit in order, leaving the first message as the one used longest ago
    // until it is asked for again.
    for (qint64 i = 0; i < storage_cache_impl::TextMessageHash::MaximumCount; ++i)
        dao()->selectTextMessageByTextMessageId(messages.at(i).textMessageId());
    dao()->selectTextMessageByTextMessageId(messages.first().textMessageId()); // the second is now the oldest
    dao()->selectTextMessageByTextMessageId(messages.last().textMessageId());  // the 10241st evicts it

    changeTextBehindTheCache(messages.at(0));
    changeTextBehindTheCache(messages.at(1));
    // The first message is still held, so its old text comes back. The second was evicted and is
    // read from the table with the changed text.
    EXPECT_EQ(dao()->selectTextMessageByTextMessageId(messages.at(0).textMessageId()), messages.at(0));
    EXPECT_NE(dao()->selectTextMessageByTextMessageId(messages.at(1).textMessageId()), messages.at(1));
    // Reading the second message again pushed out another one, so the count stays at the limit.
    EXPECT_EQ(textMessageCacheSizes().textMessages, storage_cache_impl::TextMessageHash::MaximumCount);
}

} // namespace

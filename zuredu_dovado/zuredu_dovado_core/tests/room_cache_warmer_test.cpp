#include "server_fixture.h"

#include "room_cache_warmer.h"

#include "discussion_chart.h"
#include "room_engine.h"
#include "room_set.h"
#include "text_message_engine.h"

namespace {

// The rows are written through the cache and the caches emptied before the server starts, as over a database the
// process has not read yet. A write behind the cache afterwards (raw()) is seen only by a room that loads its
// caches after it: so what a warmed room answers shows that it was loaded before.
class RoomCacheWarmerTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        stopServer();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
        m_carl = insertUser(QStringLiteral("carl")).userId();
        m_room = insertRoom(QStringLiteral("one")).roomId();
        m_otherRoom = insertRoom(QStringLiteral("two")).roomId();
        for (qint64 userId : {m_ann, m_bob, m_carl}) {
            addMember(userId, m_room);
            addMember(userId, m_otherRoom);
        }
        m_topLevel = insertTextMessage(m_ann, m_room).textMessageId();
        m_reply = insertTextMessage(m_bob, m_room, m_topLevel).textMessageId();
        m_otherTopLevel = insertTextMessage(m_ann, m_otherRoom).textMessageId();
        m_cache->clearCache();
    }

    qint64 insertBehindCache(qint64 userId, qint64 roomId, qint64 parentId)
    {
        TextMessageDao *dao = raw()->textMessageDao();
        const qint64 id = dao->nextTextMessageId();
        dao->insertTextMessage(TextMessage(id, userId, roomId, parentId, TextMessageType::Regular,
                                           TextMarkupType::TextPlain, QStringLiteral("behind"), TextMessageProperties(),
                                           2000, 2001));
        return id;
    }

    TextMessageEngine *textMessages() const { return engine()->textMessageEngine(); }

    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_carl = 0;
    qint64 m_room = 0;
    qint64 m_otherRoom = 0;
    qint64 m_topLevel = 0;
    qint64 m_reply = 0;
    qint64 m_otherTopLevel = 0;
};

TEST_F(RoomCacheWarmerTest, EveryRoomsChartAndAuthorsAreHeldBeforeTheFirstRequest)
{
    startServer(config());
    RoomCacheWarmer *warmer = server()->findChild<RoomCacheWarmer *>();
    ASSERT_NE(warmer, nullptr);
    // The listener is up before any room is read: the warm-up runs from the event loop.
    EXPECT_FALSE(warmer->isFinished());
    ASSERT_TRUE(waitFor([warmer] { return warmer->isFinished(); }));
    EXPECT_EQ(warmer->warmedRoomCount(), engine()->roomEngine()->allRooms().size());

    // carl's reply and message exist only in the table now.
    const qint64 lateReply = insertBehindCache(m_carl, m_room, m_topLevel);
    const qint64 lateTopLevel = insertBehindCache(m_carl, m_otherRoom, 0);

    // What the first page's comment counts and the first create read came from memory, loaded at the start.
    EXPECT_EQ(textMessages()->discussionChartRowsByRoomId(m_room).discussionTextMessageIds(m_topLevel).values(),
              QList<qint64>{m_reply});
    EXPECT_EQ(textMessages()->discussionChartRowsByRoomId(m_otherRoom).topLevelTextMessageIds().values(),
              QList<qint64>{m_otherTopLevel});
    EXPECT_EQ(textMessages()->userIdsWithTextMessagesInRoom(m_room), (QList<qint64>{m_ann, m_bob}));
    EXPECT_EQ(textMessages()->userIdsWithTextMessagesInRoom(m_otherRoom), QList<qint64>{m_ann});

    // The same questions over cold caches read the table, carl's rows included.
    m_cache->clearCache();
    EXPECT_EQ(textMessages()->discussionChartRowsByRoomId(m_room).discussionTextMessageIds(m_topLevel).values(),
              (QList<qint64>{m_reply, lateReply}));
    EXPECT_EQ(textMessages()->discussionChartRowsByRoomId(m_otherRoom).topLevelTextMessageIds().values(),
              (QList<qint64>{m_otherTopLevel, lateTopLevel}));
    EXPECT_EQ(textMessages()->userIdsWithTextMessagesInRoom(m_room), (QList<qint64>{m_ann, m_bob, m_carl}));
}

TEST_F(RoomCacheWarmerTest, AMessageWrittenWhileTheWarmUpRunsIsInTheWarmedCaches)
{
    startServer(config());
    RoomCacheWarmer *warmer = server()->findChild<RoomCacheWarmer *>();
    ASSERT_NE(warmer, nullptr);
    ASSERT_FALSE(warmer->isFinished());
    // A client writes before the room's slice comes round: the warm-up then reads the table with the message in
    // it, or the write updates what the warm-up has already loaded.
    const TextMessage reply(textMessages()->nextTextMessageId(), m_carl, m_room, m_topLevel, TextMessageType::Regular,
                            TextMarkupType::TextPlain, QStringLiteral("early"), TextMessageProperties(), 3000, 3001);
    EXPECT_FALSE(textMessages()->createTextMessage(reply).isRefused());
    ASSERT_TRUE(waitFor([warmer] { return warmer->isFinished(); }));
    EXPECT_EQ(textMessages()->discussionChartRowsByRoomId(m_room).discussionTextMessageIds(m_topLevel).values(),
              (QList<qint64>{m_reply, reply.textMessageId()}));
    EXPECT_EQ(textMessages()->userIdsWithTextMessagesInRoom(m_room), (QList<qint64>{m_ann, m_bob, m_carl}));
}

} // namespace

/*
 * Drives the room engine against a real database and checks three things after a request: the
 * events it announced, the lines it logged and the rows left in the tables. Setup goes mostly
 * through the DAOs and fixture helpers, then one request is made through rooms(), and its events
 * are read before the turn is finished and the tables are queried. Writes belong to a turn that
 * commits later, so helpers that look at stored rows end the turn first. Clearing a history has
 * two stages: the request hides a range at once by a row in CHAT_HISTORY_CLEARING, and later turns
 * delete the messages, attachments and tasks in batches until that row is gone. The tests of
 * clearing therefore compare what the DAO reads show with what the tables still hold, also when a
 * write or a commit is made to fail in between.
 */
#include "engine_fixture.h"
#include "log_capture.h"
#include "test_timing.h"

#include "attachment_engine_events.h"
#include "engine_text.h"
#include "room_engine.h"
#include "room_engine_events.h"
#include "user_to_room_relation_engine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {
// Runs the event loop until done holds: the removal of a cleared range comes in turns with pauses between them.
bool runTurnsUntil(const std::function<bool()> &done)
{
    // The condition is tested before the clock, so one that holds already costs no wait. It is
    // evaluated once more for the return value, so work done in the last pass still counts. It
    // runs many times and must bear repetition; callers that ignore the result check the outcome
    // themselves afterwards.
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < waitCeilingMs(10000))
        processEventsOrSleep(10);
    return done();
}

// Adds to the engine fixture short ways to build rooms and memberships, to store attachments with
// their transfer tasks, and to look at committed rows.
class RoomEngineTest : public EngineFixture
{
protected:
    // Asks the engine anew at each call, so no room engine pointer is kept across a reopen().
    RoomEngine *rooms() const { return m_engine->roomEngine(); }

    // Builds the relation in memory and stores nothing, so it can also name a user or a room that
    // does not exist, as the refusal cases need. Users are plain members unless the flag is given.
    static UserToRoomRelation member(qint64 userId, qint64 roomId, bool isModerator = false)
    {
        UserToRoomRelationProperties properties;
        properties.setIsModerator(isModerator);
        return UserToRoomRelation(userId, roomId, properties);
    }

    // Takes a fresh room id but writes no row; the room exists once createRoom has accepted it.
    // The fixed times 100 and 200 differ from each other and from the clock, so a swapped or
    // renewed time would show when the stored room is compared.
    Room newPublicRoom(const QString &name = QStringLiteral("Lobby"))
    {
        return Room(rooms()->nextRoomId(), RoomType::Public, name, RoomProperties(), 100, 200);
    }

    // Writes the row straight through the DAO. The message id and the room id are passed
    // separately and not compared here, so the caller must give the room in which the message
    // really is.
    Attachment insertAttachmentInRoom(qint64 textMessageId, qint64 roomId)
    {
        AttachmentDao *dao = m_cache->attachmentDao();
        const Attachment attachment(dao->nextAttachmentId(), textMessageId, roomId,
                                    AttachmentState::ReadyForDownloadFromServerToClient, QStringLiteral("a.txt"), 10,
                                    QByteArray(), AttachmentProperties(), 100, 200);
        dao->insertAttachment(attachment);
        return attachment;
    }

    // Gives the attachment one task in each direction, so a single attachment is enough to see
    // both kinds of task deleted.
    void addTransferTasks(qint64 attachmentId)
    {
        m_cache->attachmentUploadTaskDao()->insertOrReplaceAttachmentUploadTask(
            AttachmentUploadTask(attachmentId, QStringLiteral("/up"), AttachmentUploadTaskState::Active));
        m_cache->attachmentDownloadTaskDao()->insertOrReplaceAttachmentDownloadTask(
            AttachmentDownloadTask(attachmentId, QStringLiteral("/down"), AttachmentDownloadTaskState::Active));
    }

    // The committed rows of the table that belong to the room, by the given column.
    QStringList committed(const QString &table, const QString &column, qint64 roomId)
    {
        // The open turn is finished first so that its writes are committed before the query looks.
        // The two-string arg then fills both places of %1 and the one of %2 in a single pass,
        // which leaves %3 for the room id.
        finishTurn();
        return query(QStringLiteral("SELECT %1 FROM %2 WHERE ROOM_ID = %3 ORDER BY %1").arg(column, table).arg(roomId));
    }

    // Counts the rows of the whole table, not of one room. Because it finishes the turn, using it
    // as the condition of runTurnsUntil also ends a turn at each look.
    qint64 count(const QString &table)
    {
        finishTurn();
        return queryInt(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    }
};

// Turns ids into the text form that query() returns. The order is kept, so callers must list the
// ids as the query sorts them, lowest first.
QStringList numbers(const QList<qint64> &ids)
{
    QStringList texts;
    for (qint64 id : ids)
        texts.append(QString::number(id));
    return texts;
}

} // namespace

TEST_F(RoomEngineTest, CreatesARoomWithItsFirstMembersAndOneEvent)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 bob = insertUser(QStringLiteral("bob")).userId();
    const Room room = newPublicRoom();

    // The members are passed with bob before ann, while the stored relations are expected in the
    // order of their ids. Ann alone has the moderator flag.
    EXPECT_FALSE(
        rooms()
            ->createRoom(room, UserToRoomRelationSet({member(bob, room.roomId()), member(ann, room.roomId(), true)}))
            .isRefused());

    // The two memberships are not announced by events of their own; the room's event covers them.
    EXPECT_EQ(events().names(), QStringList{"RoomCreatedEngineEvent"});
    const auto *created = events().as<RoomCreatedEngineEvent>(0);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->roomId(), room.roomId());
    reopen(); // in the tables, times as passed
    const Room stored = m_engine->roomEngine()->roomByRoomId(room.roomId());
    EXPECT_EQ(stored.toString(), room.toString());
    EXPECT_EQ(committed(QStringLiteral("USER_TO_ROOM_RELATION"), QStringLiteral("USER_ID"), room.roomId()),
              numbers({ann, bob}));
    EXPECT_EQ(m_engine->userToRoomRelationEngine()->moderatorUserIdsByRoomId(room.roomId()), FlatSet<qint64>{ann});
}

TEST_F(RoomEngineTest, ARefusedRoomLeavesNoRoomAndNoMembershipBehind)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const Room existing = insertRoom();
    const Room room = newPublicRoom();
    const qint64 roomId = room.roomId();
    // Taken after the existing room is stored, so its row is part of the number that must stay the
    // same through the cases.
    const qint64 roomsBefore = count(QStringLiteral("ROOM"));

    // Three of the cases use the same unsaved room and its id, which works because a refusal must
    // leave no row; a room written by one case would stand in the way of the next.
    const struct {
        const char *name;
        Room room;
        QList<UserToRoomRelation> relations;
        QString line;
    } cases[] = {
        {"null room", Room(), {member(ann, 0)}, "Wrong room argument: " + quoted(Room().toString())},
        {"no members", room, {}, "Wrong userToRoomRelations argument: is empty"},
        {"id taken",
         existing,
         {member(ann, existing.roomId())},
         "Room already exists with roomId= " + QString::number(existing.roomId())},
        // The valid membership comes first in the set's order and is not written either.
        {"missing user",
         room,
         {member(ann, roomId), member(9999, roomId)},
         "Wrong UserToRoomRelation: user not found by userId: 9999"},
        {"membership of another room",
         room,
         {member(ann, roomId), member(ann, existing.roomId())},
         "Wrong UserToRoomRelation: userToRoomRelation.roomId() != room.roomId()"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One capture per case, opened before the call, so singleCritical() sees the line of this
        // case and not those of earlier ones.
        LogCapture log(QtCriticalMsg);
        EXPECT_TRUE(rooms()->createRoom(c.room, UserToRoomRelationSet(c.relations)).logIfRefused());
        EXPECT_EQ(log.singleCritical(), c.line) << log.text().toStdString();
        EXPECT_TRUE(events().isEmpty());
        EXPECT_EQ(count(QStringLiteral("ROOM")), roomsBefore);
        // No membership is stored during setup, the existing room has none either, so a single row
        // here could only come from a refused request.
        EXPECT_EQ(count(QStringLiteral("USER_TO_ROOM_RELATION")), 0);
    }
}

TEST_F(RoomEngineTest, APrivateChatIsCreatedOncePerPairWithoutModerators)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 bob = insertUser(QStringLiteral("bob")).userId();
    // A shared public room is no private chat.
    const qint64 publicRoomId = insertRoom().roomId();
    addMember(ann, publicRoomId);
    addMember(bob, publicRoomId);
    // Read before the request, so the room's creation time cannot lie below it; the two may be
    // equal when both fall in the same millisecond.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();

    EXPECT_FALSE(rooms()->createPrivateRoom(bob, ann).isRefused());

    ASSERT_EQ(events().names(), QStringList{"RoomCreatedEngineEvent"});
    // The room was asked for as bob and ann but is looked up as ann and bob, and further down the
    // other way round: the pair has no order.
    const Room chat = rooms()->findPrivateRoomByUserIds(ann, bob);
    ASSERT_FALSE(chat.isNull());
    EXPECT_EQ(events().as<RoomCreatedEngineEvent>(0)->roomId(), chat.roomId());
    EXPECT_EQ(chat.roomType(), RoomType::Private);
    EXPECT_TRUE(chat.roomName().isEmpty());
    EXPECT_GE(chat.createdUtcMillis(), before);
    EXPECT_EQ(chat.lastModifiedUtcMillis(), chat.createdUtcMillis());
    EXPECT_EQ(rooms()->findPrivateRoomByUserIds(bob, ann).roomId(), chat.roomId());
    EXPECT_EQ(m_engine->userToRoomRelationEngine()->userIdsByRoomId(chat.roomId()), (FlatSet<qint64>{ann, bob}));
    EXPECT_TRUE(m_engine->userToRoomRelationEngine()->moderatorUserIdsByRoomId(chat.roomId()).isEmpty());

    LogCapture log(QtCriticalMsg);
    // The second request names the pair in the opposite order to the first, so a check that
    // compared the order of the users would let a duplicate through.
    EXPECT_TRUE(rooms()->createPrivateRoom(ann, bob).logIfRefused());
    EXPECT_EQ(log.singleCritical(), "Private room already exists");
    EXPECT_EQ(events().size(), 1);
    // Ann is also in the public room, so this shows both that the refused request added no second
    // chat and that the type filter leaves the public room out.
    EXPECT_EQ(rooms()->roomIdsByUserIdAndRoomType(ann, RoomType::Private), FlatSet<qint64>{chat.roomId()});
}

TEST_F(RoomEngineTest, RefusedPrivateChats)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 roomsBefore = count(QStringLiteral("ROOM"));
    const struct {
        const char *name;
        qint64 userId;
        qint64 otherUserId;
        QString line;
    } cases[] = {
        {"with oneself", ann, ann,
         "Wrong arguments: a private room needs two different users, userId= " + QString::number(ann)},
        {"other user missing", ann, 9999, "User not found by user-id=9999"},
        // Only the other user is looked up at first; the room's own check refuses the requesting one.
        {"requesting user missing", 9998, ann, "Wrong UserToRoomRelation: user not found by userId: 9998"},
    };
    // The line tells which check refused the request, while the rest of the loop is the same for
    // all three: no event, no room and no membership.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log(QtCriticalMsg);
        EXPECT_TRUE(rooms()->createPrivateRoom(c.userId, c.otherUserId).logIfRefused());
        EXPECT_EQ(log.singleCritical(), c.line) << log.text().toStdString();
        EXPECT_TRUE(events().isEmpty());
        EXPECT_EQ(count(QStringLiteral("ROOM")), roomsBefore);
        EXPECT_EQ(count(QStringLiteral("USER_TO_ROOM_RELATION")), 0);
    }
}

TEST_F(RoomEngineTest, UpdatesAStoredRoomAsPassed)
{
    Room room = insertRoom(QStringLiteral("old"));
    room.setRoomName(QStringLiteral("new"));
    room.setRoomType(RoomType::Private);
    // A time of 5 is far from the present, so the comparison below would fail if the update put
    // the current time in its place.
    room.setLastModifiedUtcMillis(5);

    EXPECT_FALSE(rooms()->updateRoom(room).isRefused());

    ASSERT_EQ(events().names(), QStringList{"RoomUpdatedEngineEvent"});
    EXPECT_EQ(events().as<RoomUpdatedEngineEvent>(0)->roomId(), room.roomId());
    EXPECT_EQ(rooms()->roomByRoomId(room.roomId()).toString(), room.toString());

    events().clear();
    LogCapture log(QtCriticalMsg);
    // The same room is sent again under an id that has no row. The update must refuse it and not
    // insert it, which the lookup at the end confirms.
    room.setRoomId(9999);
    EXPECT_TRUE(rooms()->updateRoom(room).logIfRefused());
    EXPECT_EQ(log.singleCritical(), quoted(EngineText::roomNotFound(9999)));
    EXPECT_TRUE(events().isEmpty());
    EXPECT_TRUE(rooms()->roomByRoomId(9999).isNull());
}

TEST_F(RoomEngineTest, DeletingARoomTakesEverythingInItAndAnnouncesItInOrder)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 bob = insertUser(QStringLiteral("bob")).userId();
    const qint64 carl = insertUser(QStringLiteral("carl")).userId();
    const qint64 roomId = insertRoom().roomId();
    const qint64 keptRoomId = insertRoom().roomId();
    // Added out of order on purpose: the event must list the users to notify as ann, bob, carl, by
    // id and not by the order in which they joined.
    for (qint64 userId : {carl, ann, bob})
        addMember(userId, roomId);
    addMember(ann, keptRoomId);
    m_cache->roomPictureDao()->insertOrReplaceRoomPicture(RoomPicture(roomId, "png", RoomPictureProperties(), 1, 2));
    const qint64 top = insertTextMessage(ann, roomId).textMessageId();
    const qint64 reply = insertTextMessage(bob, roomId, top).textMessageId();
    const qint64 first = insertAttachmentInRoom(top, roomId).attachmentId();
    const qint64 second = insertAttachmentInRoom(reply, roomId).attachmentId();
    // The second attachment has tasks and the first has none, so exactly one upload and one
    // download deletion is announced, although both attachments appear in the room's event.
    addTransferTasks(second);
    const qint64 keptMessage = insertTextMessage(ann, keptRoomId).textMessageId();
    const qint64 keptAttachment = insertAttachmentInRoom(keptMessage, keptRoomId).attachmentId();
    // The kept room gets the same kinds of rows except a picture, so a deletion that reached
    // beyond its room would be seen in the tables below.
    addTransferTasks(keptAttachment);

    EXPECT_FALSE(rooms()->deleteRoomByRoomId(roomId).isRefused());

    // The parts are announced before the whole: the picture, the tasks, the three memberships and
    // last the room. Listeners learn of the room's end when its memberships are already gone, so
    // the last event carries the ids of the former members itself.
    EXPECT_EQ(events().names(),
              (QStringList{"RoomPictureDeletedEngineEvent", "AttachmentUploadTaskDeletedEngineEvent",
                           "AttachmentDownloadTaskDeletedEngineEvent", "UserToRoomRelationDeletedEngineEvent",
                           "UserToRoomRelationDeletedEngineEvent", "UserToRoomRelationDeletedEngineEvent",
                           "RoomDeletedEngineEvent"}));
    const auto *deleted = events().as<RoomDeletedEngineEvent>(events().size() - 1);
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->roomId(), roomId);
    EXPECT_EQ(deleted->deletedAttachmentIds(), (QList<qint64>{first, second}));
    EXPECT_EQ(deleted->usersToNotify(), (QList<qint64>{ann, bob, carl}));
    EXPECT_EQ(events().as<RoomPictureDeletedEngineEvent>(0)->roomId(), roomId);
    // Index 3 is the first membership event, after the picture at 0, the upload task at 1 and the
    // download task at 2. Ann comes first there too, though carl joined before her.
    EXPECT_EQ(events().as<UserToRoomRelationDeletedEngineEvent>(3)->userId(), ann);

    // Nothing of the room is left in any table; the other room is whole.
    for (const QString &table :
         {QStringLiteral("ROOM"), QStringLiteral("ROOM_PICTURE"), QStringLiteral("USER_TO_ROOM_RELATION"),
          QStringLiteral("TEXT_MESSAGE"), QStringLiteral("ATTACHMENT")}) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_TRUE(committed(table, QStringLiteral("ROOM_ID"), roomId).isEmpty());
        // The kept room holds one member, one message and one attachment besides its own row,
        // hence 1 in each table but that of the pictures.
        EXPECT_EQ(committed(table, QStringLiteral("ROOM_ID"), keptRoomId).size(), table == "ROOM_PICTURE" ? 0 : 1);
    }
    // These two tables are queried without a room condition. The turn needs no finishing here,
    // since committed() has done that in the loop above.
    EXPECT_EQ(query(QStringLiteral("SELECT ATTACHMENT_ID FROM ATTACHMENT_UPLOAD_TASK")), numbers({keptAttachment}));
    EXPECT_EQ(query(QStringLiteral("SELECT ATTACHMENT_ID FROM ATTACHMENT_DOWNLOAD_TASK")), numbers({keptAttachment}));
    EXPECT_TRUE(rooms()->roomByRoomId(roomId).isNull());
    EXPECT_FALSE(rooms()->isUserInRoom(ann, roomId));
}

TEST_F(RoomEngineTest, DeletingAnEmptyRoomAnnouncesThePictureAndTheRoomAndAMissingRoomIsRefused)
{
    const qint64 roomId = insertRoom().roomId();

    EXPECT_FALSE(rooms()->deleteRoomByRoomId(roomId).isRefused());

    // The picture's deletion is announced although there was none.
    ASSERT_EQ(events().names(), (QStringList{"RoomPictureDeletedEngineEvent", "RoomDeletedEngineEvent"}));
    EXPECT_TRUE(events().as<RoomDeletedEngineEvent>(1)->deletedAttachmentIds().isEmpty());
    EXPECT_TRUE(events().as<RoomDeletedEngineEvent>(1)->usersToNotify().isEmpty());

    events().clear();
    LogCapture log(QtCriticalMsg);
    // The same id again: after the first deletion it names no room, so the request is refused and,
    // unlike the first, announces nothing, not even a picture.
    EXPECT_TRUE(rooms()->deleteRoomByRoomId(roomId).logIfRefused());
    EXPECT_EQ(log.singleCritical(), quoted(EngineText::roomNotFound(roomId)));
    EXPECT_TRUE(events().isEmpty());
}

TEST_F(RoomEngineTest, ClearingHistoryTakesTheTopLevelMessagesOfTheRangeWithTheirWholeDiscussions)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 bob = insertUser(QStringLiteral("bob")).userId();
    const qint64 roomId = insertRoom().roomId();
    addMember(bob, roomId);
    addMember(ann, roomId);
    // Created at 1000, 2000, 3000 and 4000; the range [2000, 4000) holds the second and the third.
    const qint64 before = insertTextMessage(ann, roomId, 0, 1000).textMessageId();
    const qint64 inRange1 = insertTextMessage(ann, roomId, 0, 2000).textMessageId();
    const qint64 inRange2 = insertTextMessage(bob, roomId, 0, 3000).textMessageId();
    const qint64 after = insertTextMessage(ann, roomId, 0, 4000).textMessageId();
    // A reply written long after the range goes with its top-level message; one under a kept message stays.
    const qint64 lateReply = insertTextMessage(bob, roomId, inRange1, 9000).textMessageId();
    // Its own time of 2500 lies inside the range, but a reply is judged by its top-level message,
    // and that was written at 1000, before the range.
    const qint64 keptReply = insertTextMessage(bob, roomId, before, 2500).textMessageId();
    const qint64 onTop = insertAttachmentInRoom(inRange2, roomId).attachmentId();
    const qint64 onReply = insertAttachmentInRoom(lateReply, roomId).attachmentId();
    const qint64 kept = insertAttachmentInRoom(after, roomId).attachmentId();
    addTransferTasks(onReply);
    addTransferTasks(kept);
    m_cache->roomPictureDao()->insertOrReplaceRoomPicture(RoomPicture(roomId, "png", RoomPictureProperties(), 1, 2));

    // The range includes its start and excludes its end: the message at exactly 2000 is cleared
    // and the one at exactly 4000 is kept.
    rooms()->clearChatHistory(roomId, TimeRange(2000, 4000));

    // Stored in the request's turn: every read leaves the range out at once, and the members hear of it.
    ASSERT_EQ(events().names(), QStringList{"ChatHistoryClearedEngineEvent"});
    const auto *cleared = events().as<ChatHistoryClearedEngineEvent>(0);
    EXPECT_EQ(cleared->roomId(), roomId);
    // The same event type is sent twice with different contents. This first one names the members
    // and no attachments; the one sent after the removal names the attachments and no members.
    EXPECT_TRUE(cleared->deletedAttachmentIds().isEmpty());
    EXPECT_EQ(cleared->usersToNotify(), (QList<qint64>{ann, bob}));
    TextMessageDao *textMessages = m_cache->textMessageDao();
    AttachmentDao *attachments = m_cache->attachmentDao();
    // Checks the single lookups and the lists by room alike. It is run twice, while the hidden
    // rows are still in the tables and after they are gone, because a reader must not notice the
    // difference.
    const auto expectTheRangeHidden = [&] {
        EXPECT_TRUE(textMessages->selectTextMessageByTextMessageId(lateReply).isNull());
        EXPECT_TRUE(textMessages->selectTextMessageByTextMessageId(inRange1).isNull());
        EXPECT_EQ(textMessages->selectDiscussionChartRowsByRoomId(roomId).topLevelTextMessageIds(),
                  (FlatSet<qint64>{before, after}));
        EXPECT_EQ(EntityIdToLastModifiedMap::entityIds(textMessages->selectTextMessageIdToLastModifiedByRoomId(roomId)),
                  (FlatSet<qint64>{before, after, keptReply}));
        // The three are the messages before and after the range and the reply under the first of
        // them.
        EXPECT_EQ(textMessages->selectTextMessagesByRoomIdAfterTextMessageId(roomId, 0, 100).size(), 3);
        EXPECT_TRUE(attachments->selectAttachmentByAttachmentId(onReply).isNull());
        EXPECT_TRUE(attachments->selectAttachmentsByTextMessageId(inRange2).isEmpty());
        EXPECT_EQ(EntityIdToLastModifiedMap::entityIds(attachments->selectAttachmentIdToLastModifiedByRoomId(roomId)),
                  FlatSet<qint64>{kept});
    };
    expectTheRangeHidden();

    // The rows, tasks and files go in later turns.
    events().clear();
    // The row in CHAT_HISTORY_CLEARING stands as long as something of the range is left to remove,
    // so its absence is the sign that the batches are done.
    runTurnsUntil([&] { return count(QStringLiteral("CHAT_HISTORY_CLEARING")) == 0; });
    EXPECT_EQ(count(QStringLiteral("CHAT_HISTORY_CLEARING")), 0);
    EXPECT_EQ(events().names(),
              (QStringList{"AttachmentUploadTaskDeletedEngineEvent", "AttachmentDownloadTaskDeletedEngineEvent",
                           "ChatHistoryClearedEngineEvent"}));
    const auto *removed = events().as<ChatHistoryClearedEngineEvent>(2);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->roomId(), roomId);
    // Listed by attachment id, not by message: onTop was stored first, although it hangs on the
    // later of the two cleared messages.
    EXPECT_EQ(removed->deletedAttachmentIds(), (QList<qint64>{onTop, onReply}));
    EXPECT_TRUE(removed->usersToNotify().isEmpty());

    EXPECT_EQ(committed(QStringLiteral("TEXT_MESSAGE"), QStringLiteral("TEXT_MESSAGE_ID"), roomId),
              numbers({before, after, keptReply}));
    EXPECT_EQ(committed(QStringLiteral("ATTACHMENT"), QStringLiteral("ATTACHMENT_ID"), roomId), numbers({kept}));
    EXPECT_EQ(query(QStringLiteral("SELECT ATTACHMENT_ID FROM ATTACHMENT_UPLOAD_TASK")), numbers({kept}));
    // The room, its members and its picture stay.
    EXPECT_EQ(committed(QStringLiteral("USER_TO_ROOM_RELATION"), QStringLiteral("USER_ID"), roomId),
              numbers({ann, bob}));
    EXPECT_EQ(count(QStringLiteral("ROOM_PICTURE")), 1);
    EXPECT_FALSE(rooms()->roomByRoomId(roomId).isNull());
    expectTheRangeHidden();
}

// The batches take each room's clearings in turn: a clearing of a few rows is not kept waiting behind the many
// batches of another room's, whatever their order in the table. Each room's last row has an attachment, whose
// removal is told in the batch that takes it.
TEST_F(RoomEngineTest, TheBatchesTakeTheRoomsClearingsInTurn)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 largeRoom = insertRoom().roomId();
    const qint64 smallRoom = insertRoom().roomId();
    addMember(ann, largeRoom);
    addMember(ann, smallRoom);
    qint64 lastLarge = 0;
    // These 200 messages share the time 1000, so one range takes them all, while their number
    // spreads the work over several batches. The last id is kept because the attachment must hang
    // on the row that is removed last.
    for (int i = 0; i < 4 * 50; ++i)
        lastLarge = insertTextMessage(ann, largeRoom, 0, 1000).textMessageId();
    const qint64 largeFile = insertAttachmentInRoom(lastLarge, largeRoom).attachmentId();
    const qint64 smallFile =
        insertAttachmentInRoom(insertTextMessage(ann, smallRoom, 0, 1000).textMessageId(), smallRoom).attachmentId();
    // The large room is cleared first, so working strictly in the order of the requests would
    // remove largeFile before smallFile; the test expects the opposite.
    rooms()->clearChatHistory(largeRoom, TimeRange(0, 2000));
    rooms()->clearChatHistory(smallRoom, TimeRange(0, 2000));
    // Drops the events sent by the two requests themselves, so that those of the batches remain.
    events().clear();

    runTurnsUntil([&] { return count(QStringLiteral("CHAT_HISTORY_CLEARING")) == 0; });
    // Filled in the order of the events. A batch that removed no attachment adds nothing, so the
    // list shows just which file went first.
    QList<qint64> removedFiles;
    const QStringList names = events().names();
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i) == QStringLiteral("ChatHistoryClearedEngineEvent"))
            removedFiles.append(events().as<ChatHistoryClearedEngineEvent>(i)->deletedAttachmentIds());
    }
    EXPECT_EQ(removedFiles, (QList<qint64>{smallFile, largeFile}));
    EXPECT_EQ(count(QStringLiteral("TEXT_MESSAGE")), 0);
}

// A clearing that touches one whose rows are half gone is joined with it and hides the joined range from its commit
// on; a joining whose commit fails leaves the earlier range hiding what it hid and hides nothing of its own, in the
// reads as in what the batches take; the messages after both ranges and a reply under them stay.
TEST_F(RoomEngineTest, AClearingJoinedWithAHalfDoneOneHidesExactlyBothRangesAndARolledBackJoiningNothingMore)
{
    // The message at index i is created at 1000 + i. Indexes 0 to 1999 form the first range, 2000
    // to 2004 the second, 2005 to 2007 are kept, and index 2008 is a reply under 2007. So 9 ids
    // stay visible after the first clearing and 4 after both.
    constexpr int kFirstRange = 40 * 50;
    constexpr int kSecondRange = 5;
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 roomId = insertRoom().roomId();
    addMember(ann, roomId);
    QList<qint64> ids;
    for (int i = 0; i < kFirstRange + kSecondRange + 3; ++i)
        ids.append(insertTextMessage(ann, roomId, 0, 1000 + i).textMessageId());
    ids.append(insertTextMessage(ann, roomId, ids.last(), 9000).textMessageId());
    finishTurn();
    // Returns the ids that readers see and checks on the way that the page of messages and the map
    // of modification times agree. The page is sorted before the comparison, and its limit of
    // 10000 lies well above the 2009 messages. It does not finish the turn, so it can also show
    // the state before a commit.
    const auto visible = [&] {
        QList<qint64> page;
        for (const TextMessage &message :
             m_cache->textMessageDao()->selectTextMessagesByRoomIdAfterTextMessageId(roomId, 0, 10000))
            page.append(message.textMessageId());
        std::sort(page.begin(), page.end());
        EXPECT_EQ(m_cache->textMessageDao()->selectTextMessageIdToLastModifiedByRoomId(roomId).keys(), page);
        return page;
    };
    // Counts the rows in the table, hidden ones included. It leaves the turn open, so a caller
    // that needs committed numbers must finish it first.
    const auto rowsLeft = [&] {
        return queryInt(QStringLiteral("SELECT COUNT(*) FROM TEXT_MESSAGE WHERE ROOM_ID = %1").arg(roomId));
    };

    rooms()->clearChatHistory(roomId, TimeRange(1000, 1000 + kFirstRange));
    const QList<qint64> afterFirst = ids.mid(kFirstRange);
    EXPECT_EQ(visible(), afterFirst);
    // Waits for the first batch to take rows away, that is for fewer than 2009, so that the second
    // clearing meets one that is partly done.
    ASSERT_TRUE(runTurnsUntil([&] {
        finishTurn();
        return rowsLeft() < ids.size();
    }));
    // More than the 9 kept rows must remain, otherwise the first clearing is complete and there is
    // nothing left to join with. The large first range is there to leave time for this.
    ASSERT_GT(rowsLeft(), afterFirst.size()) << "the first range's batches are done already";

    {
        SCOPED_TRACE("a joining whose commit fails");
        // A deferred foreign key is checked at the commit and not at the insert. The trigger adds
        // a row that points to room -1, which does not exist, so the request itself goes through
        // and its transaction fails afterwards.
        execDirect("CREATE TABLE FAULT_ROW (ROOM_ID INTEGER REFERENCES ROOM (ROOM_ID) DEFERRABLE INITIALLY DEFERRED)");
        execDirect("CREATE TRIGGER FAULT AFTER INSERT ON CHAT_HISTORY_CLEARING BEGIN INSERT INTO FAULT_ROW VALUES "
                   "(-1); END");
        QSignalSpy rolledBack(m_storage, &Storage::transactionRolledBack);
        rooms()->clearChatHistory(roomId, TimeRange(1000 + kFirstRange, 1000 + kFirstRange + kSecondRange));
        // Still before the commit: the second range is hidden already in the turn of the request,
        // which leaves the last 4 ids.
        EXPECT_EQ(visible(), ids.mid(kFirstRange + kSecondRange));
        runTurnsUntil([&] { return !rolledBack.isEmpty(); });
        finishTurn();
        EXPECT_EQ(rolledBack.count(), 1);
        // Removed so that the second attempt below can be stored. The FAULT_ROW table may stay,
        // since its row was undone with the rest of the transaction.
        execDirect("DROP TRIGGER FAULT");
        // The 5 messages of the second range are visible again, while the first range stays hidden
        // although many of its rows still exist.
        EXPECT_EQ(visible(), afterFirst);
        EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM CHAT_HISTORY_CLEARING")), 1);
        // The mark ends at index 1999, the last message of the first range. Had the failed joining
        // left its wider end behind, the batches would go on to delete messages that readers can
        // see.
        EXPECT_EQ(queryInt(QStringLiteral("SELECT MAX(LAST_TEXT_MESSAGE_ID) FROM CHAT_HISTORY_CLEARING")),
                  ids.at(kFirstRange - 1));
    }

    // Starts the batches again after the failed transaction, then asks once more for the same
    // second range, this time with nothing to stop its commit.
    rooms()->resumeChatHistoryClearings();
    rooms()->clearChatHistory(roomId, TimeRange(1000 + kFirstRange, 1000 + kFirstRange + kSecondRange));
    const QList<qint64> afterBoth = ids.mid(kFirstRange + kSecondRange);
    // Checked on both sides of the commit, because the joined range must hide the same messages
    // while it is pending and once it is stored.
    EXPECT_EQ(visible(), afterBoth);
    finishTurn();
    EXPECT_EQ(visible(), afterBoth);
    // One row stands for both ranges: the second clearing has been merged into the first and not
    // put beside it.
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM CHAT_HISTORY_CLEARING")), 1);
    runTurnsUntil([&] { return count(QStringLiteral("CHAT_HISTORY_CLEARING")) == 0; });
    EXPECT_EQ(committed(QStringLiteral("TEXT_MESSAGE"), QStringLiteral("TEXT_MESSAGE_ID"), roomId),
              numbers(afterBoth));
    EXPECT_EQ(visible(), afterBoth);
}

TEST_F(RoomEngineTest, DeletingARoomWhoseClearingIsNotFinishedTakesTheHiddenRowsAndFilesWithIt)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 roomId = insertRoom().roomId();
    addMember(ann, roomId);
    const qint64 cleared = insertTextMessage(ann, roomId, 0, 1000).textMessageId();
    const qint64 kept = insertTextMessage(ann, roomId, 0, 5000).textMessageId();
    const qint64 hiddenFile = insertAttachmentInRoom(cleared, roomId).attachmentId();
    const qint64 keptFile = insertAttachmentInRoom(kept, roomId).attachmentId();
    // The room is deleted right after this, with no turn run in between, so the cleared message
    // and its file are hidden but still stored.
    rooms()->clearChatHistory(roomId, TimeRange(0, 2000));
    events().clear();

    EXPECT_FALSE(rooms()->deleteRoomByRoomId(roomId).isRefused());

    const auto *deleted = events().as<RoomDeletedEngineEvent>(events().names().size() - 1);
    ASSERT_NE(deleted, nullptr);
    // The hidden file must be named as well. Its clearing goes with the room, so no later batch is
    // left to announce that the file has lost its row.
    EXPECT_EQ(deleted->deletedAttachmentIds(), (QList<qint64>{hiddenFile, keptFile}));
    EXPECT_EQ(count(QStringLiteral("CHAT_HISTORY_CLEARING")), 0);
    EXPECT_EQ(count(QStringLiteral("TEXT_MESSAGE")), 0);
    EXPECT_EQ(count(QStringLiteral("ATTACHMENT")), 0);
}

// A batch turn whose write or commit fails leaves none of its deletions behind and does not run again and again:
// the mark keeps hiding the rows, and a later start of the batches finishes them.
TEST_F(RoomEngineTest, ABatchTurnThatCannotBeStoredUndoesItselfAndStops)
{
    // The two cases fail at different moments: the first trigger aborts the DELETE statement
    // itself, while in the second the deletes succeed and the deferred key to room -1 stops the
    // commit.
    const struct {
        const char *name;
        QByteArrayList fault;
    } cases[] = {
        {"a write that fails",
         {"CREATE TRIGGER FAULT BEFORE DELETE ON TEXT_MESSAGE BEGIN SELECT RAISE(ABORT, 'refused'); END"}},
        // Checked only when the turn commits.
        {"a commit that fails",
         {"CREATE TABLE FAULT_ROW (ROOM_ID INTEGER REFERENCES ROOM (ROOM_ID) DEFERRABLE INITIALLY DEFERRED)",
          "CREATE TRIGGER FAULT AFTER DELETE ON TEXT_MESSAGE BEGIN INSERT INTO FAULT_ROW VALUES (-1); END"}},
    };
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 roomId = insertRoom().roomId();
        addMember(ann, roomId);
        const qint64 cleared = insertTextMessage(ann, roomId, 0, 1000).textMessageId();
        insertTextMessage(ann, roomId, cleared, 1500);
        const qint64 attachmentId = insertAttachmentInRoom(cleared, roomId).attachmentId();
        addTransferTasks(attachmentId);
        // Commits the setup before the trigger exists, so the coming rollback can undo the work of
        // the batch but not the rows it is meant to delete.
        finishTurn();
        for (const QByteArray &statement : c.fault)
            execDirect(statement);
        QSignalSpy rolledBack(m_storage, &Storage::transactionRolledBack);
        LogCapture log(QtCriticalMsg);

        // The request stores its mark and deletes no message, so the trigger on TEXT_MESSAGE does
        // not touch it and the mark is committed. The batch that follows is the first to meet the
        // trigger.
        rooms()->clearChatHistory(roomId, TimeRange(0, 2000));
        runTurnsUntil([&] { return !rolledBack.isEmpty(); });
        EXPECT_EQ(rolledBack.count(), 1);
        // Further turns: no batch runs again while nothing changes.
        for (int turn = 0; turn < 2000 && rolledBack.count() < 2; ++turn)
            QCoreApplication::processEvents();
        finishTurn();
        // Up to 2000 passes of the event loop have gone by without a pause, ending early at a
        // second rollback. Still one rollback means that the failed batch was not simply scheduled
        // again.
        EXPECT_EQ(rolledBack.count(), 1);
        EXPECT_FALSE(log.isEmpty());

        const QString inRoom = QStringLiteral(" WHERE ROOM_ID = %1").arg(roomId);
        // The cleared message and its reply are both back in the table, and so are the attachment
        // and its task, even where the batch had deleted them before the failure.
        EXPECT_EQ(queryInt("SELECT COUNT(*) FROM TEXT_MESSAGE" + inRoom), 2);
        EXPECT_EQ(queryInt("SELECT COUNT(*) FROM ATTACHMENT" + inRoom), 1);
        // Counted over the whole table, which holds here because the previous case ended with no
        // tasks left.
        EXPECT_EQ(queryInt("SELECT COUNT(*) FROM ATTACHMENT_UPLOAD_TASK"), 1);
        EXPECT_EQ(queryInt("SELECT COUNT(*) FROM CHAT_HISTORY_CLEARING" + inRoom), 1);
        EXPECT_TRUE(m_cache->textMessageDao()->selectTextMessageByTextMessageId(cleared).isNull());

        // The trigger has to go before the batches are resumed, or the next one would fail in the
        // same way.
        execDirect("DROP TRIGGER FAULT");
        rooms()->resumeChatHistoryClearings();
        runTurnsUntil([&] { return count(QStringLiteral("CHAT_HISTORY_CLEARING")) == 0; });
        finishTurn();
        EXPECT_EQ(queryInt("SELECT COUNT(*) FROM TEXT_MESSAGE" + inRoom), 0);
        EXPECT_EQ(queryInt("SELECT COUNT(*) FROM ATTACHMENT" + inRoom), 0);
        EXPECT_EQ(queryInt("SELECT COUNT(*) FROM ATTACHMENT_UPLOAD_TASK"), 0);
    }
}

TEST_F(RoomEngineTest, ClearingNothingOrWithABadRangeChangesNothing)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 roomId = insertRoom().roomId();
    addMember(ann, roomId);
    // One message lies before the range [2000, 4000) and one after it. The first sits at exactly
    // 1000, so the empty range [1000, 1000) would catch it if the end were counted in.
    insertTextMessage(ann, roomId, 0, 1000);
    insertTextMessage(ann, roomId, 0, 5000);

    const struct {
        const char *name;
        qint64 roomId;
        TimeRange range;
        QString critical; // empty: no critical line
    } cases[] = {
        {"no message in the range", roomId, TimeRange(2000, 4000), QString()},
        {"empty range", roomId, TimeRange(1000, 1000), QString()},
        {"null range", roomId, TimeRange(), "Wrong range argument: " + quoted(TimeRange().toString())},
        {"reversed range", roomId, TimeRange(6000, 0),
         "Wrong range argument: " + quoted(TimeRange(6000, 0).toString())},
        {"missing room", 9999, TimeRange(0, 6000), quoted(EngineText::roomNotFound(9999))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log(QtCriticalMsg);
        rooms()->clearChatHistory(c.roomId, c.range);
        // The request gives no result to test, so a refusal is seen in the log alone. The first
        // two cases are valid requests with nothing to do and must stay silent; the other three
        // must log their line.
        EXPECT_EQ(log.singleCritical(), c.critical);
        EXPECT_TRUE(events().isEmpty()) << events().names().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(count(QStringLiteral("TEXT_MESSAGE")), 2);
    }
}

TEST_F(RoomEngineTest, RoomQueries)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 bob = insertUser(QStringLiteral("bob")).userId();
    const qint64 carl = insertUser(QStringLiteral("carl")).userId();
    const qint64 lobby = insertRoom().roomId();
    // The chat with carl is created before the one with bob, so a search that took the first
    // private room of ann would give the wrong answer for bob.
    EXPECT_FALSE(rooms()->createPrivateRoom(ann, carl).isRefused());
    EXPECT_FALSE(rooms()->createPrivateRoom(ann, bob).isRefused());
    const qint64 chatWithCarl = rooms()->findPrivateRoomByUserIds(ann, carl).roomId();
    const qint64 chatWithBob = rooms()->findPrivateRoomByUserIds(bob, ann).roomId();
    addMember(ann, lobby);
    addMember(bob, lobby);
    // Another private room shared by ann and bob, with a higher id: the lowest one is the answer.
    const qint64 extra = rooms()->nextRoomId();
    // Refusing a second private room for a pair is the work of createPrivateRoom; createRoom
    // accepts one, which is how two such rooms can exist here.
    EXPECT_FALSE(rooms()
                     ->createRoom(Room(extra, RoomType::Private, QString(), RoomProperties(), 1, 1),
                                  UserToRoomRelationSet({member(ann, extra), member(bob, extra)}))
                     .isRefused());

    EXPECT_EQ(rooms()->findPrivateRoomByUserIds(ann, bob).roomId(), chatWithBob);
    // Both have a private chat with ann and none with each other, so sharing a partner must not
    // count as sharing a room.
    EXPECT_TRUE(rooms()->findPrivateRoomByUserIds(bob, carl).isNull());
    EXPECT_TRUE(rooms()->findPrivateRoomByUserIds(ann, ann).isNull());
    EXPECT_EQ(rooms()->roomsByUserId(ann).roomIds(), (FlatSet<qint64>{lobby, chatWithCarl, chatWithBob, extra}));
    EXPECT_EQ(rooms()->roomIdsByUserIdAndRoomType(bob, RoomType::Private), (FlatSet<qint64>{chatWithBob, extra}));
    EXPECT_EQ(rooms()->roomsByUserIdAndRoomType(bob, RoomType::Public).roomIds(), FlatSet<qint64>{lobby});
    // An unknown id is left out without a refusal, and an id given twice yields one room.
    EXPECT_EQ(rooms()->roomsByRoomIds({extra, 9999, lobby, lobby}).roomIds(), (FlatSet<qint64>{lobby, extra}));
    EXPECT_EQ(rooms()->allRooms().size(), 4);
    EXPECT_TRUE(rooms()->isUserInRoom(carl, chatWithCarl));
    EXPECT_FALSE(rooms()->isUserInRoom(carl, lobby));
}

TEST_F(RoomEngineTest, AMembershipOfAVanishedRoomCountsForNothing)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 bob = insertUser(QStringLiteral("bob")).userId();
    EXPECT_FALSE(rooms()->createPrivateRoom(ann, bob).isRefused());
    const qint64 chat = rooms()->findPrivateRoomByUserIds(ann, bob).roomId();
    // Behind the foreign keys' back, as only a damaged database could hold it.
    finishTurn();
    execDirect("PRAGMA foreign_keys = OFF");
    execDirect("DELETE FROM ROOM WHERE ROOM_ID = " + QByteArray::number(chat));
    execDirect("PRAGMA foreign_keys = ON");
    // Without this the reads below could be answered from the cache, which may still know the
    // room, and would not meet the broken rows.
    m_engine->clearStorageCache();

    LogCapture log(QtCriticalMsg);
    EXPECT_TRUE(rooms()->findPrivateRoomByUserIds(ann, bob).isNull());
    // Compared straight after the search for the private chat, before the other two queries, so
    // the one line belongs to that search.
    EXPECT_EQ(log.singleCritical(), "Foreign key violation. Must never happen.");
    EXPECT_FALSE(rooms()->isUserInRoom(ann, chat));
    // The orphaned membership is skipped and the user simply has no rooms; no null room appears in
    // the list.
    EXPECT_TRUE(rooms()->roomsByUserId(ann).isEmpty());
}

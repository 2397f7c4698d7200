/*
 * Checks the memberships of users in rooms: creating, updating and deleting them, the refusals,
 * the queries and the events that announce a change. Writes go through the relation engine; the
 * tests then compare the recorded events and, for refusals and deletions, the rows read back by
 * plain SQL. The list of users to notify depends on the way a membership ends: a single departure
 * or the removal of all of a user's memberships names the room mates from all the user's rooms,
 * while emptying a room names just the member who left.
 */
#include "engine_fixture.h"
#include "log_capture.h"

#include "engine_text.h"
#include "room_engine_events.h"
#include "user_to_room_relation_engine.h"

#include <gtest/gtest.h>

namespace {

class UserToRoomRelationEngineTest : public EngineFixture
{
protected:
    UserToRoomRelationEngine *relations() const { return m_engine->userToRoomRelationEngine(); }

    // Builds a plain membership unless told otherwise; the moderator flag is the one property
    // these tests vary.
    static UserToRoomRelation relation(qint64 userId, qint64 roomId, bool isModerator = false)
    {
        UserToRoomRelationProperties properties;
        properties.setIsModerator(isModerator);
        return UserToRoomRelation(userId, roomId, properties);
    }

    // The committed memberships as "userId|roomId", in key order.
    QStringList storedRelations()
    {
        // Ending the turn first lets a write that is still pending show up in the rows, so a
        // refused call cannot pass by merely being late.
        finishTurn();
        return query(QStringLiteral("SELECT USER_ID, ROOM_ID FROM USER_TO_ROOM_RELATION ORDER BY USER_ID, ROOM_ID"), 2);
    }

    // Has the same form as a row of storedRelations(): user 3 in room 7 gives "3|7".
    static QString pair(qint64 userId, qint64 roomId) { return QStringLiteral("%1|%2").arg(userId).arg(roomId); }
};

// Checks one recorded deletion event in full. Callers list the users to notify in ascending id
// order, which here is the order in which they were inserted.
void expectDeleted(const EngineEventRecorder &events, qsizetype index, qint64 userId, qint64 roomId,
                   const QList<qint64> &usersToNotify)
{
    // Failures are reported at lines of this helper, so the trace tells which event was being
    // checked.
    SCOPED_TRACE(index);
    const auto *deleted = events.as<UserToRoomRelationDeletedEngineEvent>(index);
    // Leaves only this helper when the event is not of the expected type, before the pointer is
    // used; the calling test carries on with its next check.
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->userId(), userId);
    EXPECT_EQ(deleted->roomId(), roomId);
    EXPECT_EQ(deleted->usersToNotify(), usersToNotify);
}

} // namespace

TEST_F(UserToRoomRelationEngineTest, CreatesAndUpdatesAMembershipWithOneEventEach)
{
    const qint64 userId = insertUser(QStringLiteral("ann")).userId();
    const qint64 roomId = insertRoom().roomId();

    EXPECT_FALSE(relations()->createUserToRoomRelation(relation(userId, roomId)).isRefused());
    EXPECT_FALSE(relations()->updateUserToRoomRelation(relation(userId, roomId, true)).isRefused());

    // Inserting the user and the room records nothing, so the two writes account for the whole
    // list.
    EXPECT_EQ(events().names(),
              (QStringList{"UserToRoomRelationCreatedEngineEvent", "UserToRoomRelationUpdatedEngineEvent"}));
    const auto *created = events().as<UserToRoomRelationCreatedEngineEvent>(0);
    const auto *updated = events().as<UserToRoomRelationUpdatedEngineEvent>(1);
    // Both pointers are used below, so a wrong event type has to end the test here.
    ASSERT_TRUE(created && updated);
    EXPECT_EQ(created->userId(), userId);
    EXPECT_EQ(created->roomId(), roomId);
    EXPECT_EQ(updated->userId(), userId);
    EXPECT_EQ(updated->roomId(), roomId);
    EXPECT_EQ(relations()->userToRoomRelationByUserIdAndRoomId(userId, roomId), relation(userId, roomId, true));
    reopen(); // the properties are in the table, not only in the cache
    EXPECT_TRUE(m_engine->userToRoomRelationEngine()
                    ->userToRoomRelationByUserIdAndRoomId(userId, roomId)
                    .properties()
                    .isModerator());
}

TEST_F(UserToRoomRelationEngineTest, RefusedWritesLogOneLineAndChangeNothing)
{
    const qint64 userId = insertUser(QStringLiteral("ann")).userId();
    const qint64 roomId = insertRoom().roomId();
    EXPECT_FALSE(relations()->createUserToRoomRelation(relation(userId, roomId)).isRefused());
    const qint64 strangerId = insertUser(QStringLiteral("bob")).userId();
    // Drops the creation event of the membership above; otherwise the check for no events would
    // fail in each case.
    events().clear();

    // Each case holds a call that must be refused and the one critical line it must log. The calls
    // use logIfRefused(), which writes that line and also tells whether the call was refused.
    const struct {
        const char *name;
        std::function<void(UserToRoomRelationEngine *)> call;
        QString line;
    } cases[] = {
        {"create an existing one, other properties",
         [&](auto *e) { EXPECT_TRUE(e->createUserToRoomRelation(relation(userId, roomId, true)).logIfRefused()); },
         QStringLiteral("UserToRoomRelation already exists")},
        {"create for a missing user",
         [&](auto *e) { EXPECT_TRUE(e->createUserToRoomRelation(relation(9999, roomId)).logIfRefused()); },
         quoted(EngineText::userNotFound(9999))},
        {"create for a missing room",
         [&](auto *e) { EXPECT_TRUE(e->createUserToRoomRelation(relation(userId, 9999)).logIfRefused()); },
         quoted(EngineText::roomNotFound(9999))},
        {"update a missing one",
         [&](auto *e) { EXPECT_TRUE(e->updateUserToRoomRelation(relation(strangerId, roomId, true)).logIfRefused()); },
         quoted(EngineText::userToRoomRelationNotFound(strangerId, roomId))},
        {"delete a missing one",
         [&](auto *e) { EXPECT_TRUE(e->deleteUserToRoomRelationByUserIdAndRoomId(strangerId, roomId).logIfRefused()); },
         quoted(EngineText::userToRoomRelationNotFound(strangerId, roomId))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps the lines of earlier cases out of the count.
        LogCapture log(QtCriticalMsg);
        c.call(relations());
        EXPECT_EQ(log.singleCritical(), c.line) << log.text().toStdString();
        EXPECT_TRUE(events().isEmpty());
        EXPECT_EQ(storedRelations(), QStringList{pair(userId, roomId)});
        // The first case tries to create the same membership with the moderator flag set. The
        // row's key would look the same either way, so the flag is checked too: creating must not
        // act as an update.
        EXPECT_FALSE(relations()->userToRoomRelationByUserIdAndRoomId(userId, roomId).properties().isModerator());
    }
    // The bulk deletions have nothing to refuse: nobody to remove is no event and no line.
    LogCapture log;
    relations()->deleteUserToRoomRelationsByUserId(strangerId);
    relations()->deleteUserToRoomRelationsByRoomId(9999);
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    EXPECT_TRUE(events().isEmpty());
}

TEST_F(UserToRoomRelationEngineTest, LeavingOneRoomIsAnnouncedToTheRoomMatesOfEveryRoom)
{
    // ann shares room1 with bob and room2 with carl; dave only shares room3 with bob.
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 bob = insertUser(QStringLiteral("bob")).userId();
    const qint64 carl = insertUser(QStringLiteral("carl")).userId();
    const qint64 dave = insertUser(QStringLiteral("dave")).userId();
    const qint64 room1 = insertRoom().roomId();
    const qint64 room2 = insertRoom().roomId();
    const qint64 room3 = insertRoom().roomId();
    addMember(ann, room1);
    addMember(bob, room1);
    addMember(ann, room2);
    addMember(carl, room2);
    addMember(bob, room3);
    addMember(dave, room3);

    EXPECT_FALSE(relations()->deleteUserToRoomRelationByUserIdAndRoomId(ann, room1).isRefused());

    // addMember() leaves no event behind, so the single one recorded comes from the deletion.
    ASSERT_EQ(events().size(), 1);
    // Ann left room1 but carl is named as well, because he shares room2 with her. Ann herself is
    // on the list; dave is not, as he shares a room only with bob.
    expectDeleted(events(), 0, ann, room1, {ann, bob, carl});
    EXPECT_EQ(
        storedRelations(),
        (QStringList{pair(ann, room2), pair(bob, room1), pair(bob, room3), pair(carl, room2), pair(dave, room3)}));
}

// A room of n members costs n names, not n * n: the room's own deletion event tells the whole membership.
TEST_F(UserToRoomRelationEngineTest, DeletingARoomsMembershipsNamesOnlyTheMemberWhoLeftEachTime)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 bob = insertUser(QStringLiteral("bob")).userId();
    const qint64 carl = insertUser(QStringLiteral("carl")).userId();
    const qint64 room = insertRoom().roomId();
    const qint64 otherRoom = insertRoom().roomId();
    // Added out of order: the events still come in ascending user id order.
    addMember(carl, room);
    addMember(ann, room);
    addMember(bob, room);
    // A membership in another room shows that the deletion stays within the given room.
    addMember(ann, otherRoom);

    // Each listener sees its own membership gone and the later ones still stored.
    QList<qsizetype> remaining;
    // The listener queries the engine while the deletion is still running and notes how many
    // members the room has at each event.
    QObject::connect(m_engine, &Engine::engineEvent, m_engine,
                     [&] { remaining.append(relations()->userIdsByRoomId(room).size()); });
    relations()->deleteUserToRoomRelationsByRoomId(room);

    ASSERT_EQ(events().size(), 3);
    expectDeleted(events(), 0, ann, room, {ann});
    expectDeleted(events(), 1, bob, room, {bob});
    expectDeleted(events(), 2, carl, room, {carl});
    // Of three members 2, 1 and 0 remain in turn, so each membership is removed and announced
    // before the next is touched. Removing all of them first would give 0, 0, 0.
    EXPECT_EQ(remaining, (QList<qsizetype>{2, 1, 0}));
    EXPECT_EQ(storedRelations(), QStringList{pair(ann, otherRoom)});
}

TEST_F(UserToRoomRelationEngineTest, DeletingAUsersMembershipsNamesTheRoomMatesAsTheyWereBefore)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 bob = insertUser(QStringLiteral("bob")).userId();
    const qint64 carl = insertUser(QStringLiteral("carl")).userId();
    const qint64 room1 = insertRoom().roomId();
    const qint64 room2 = insertRoom().roomId();
    // Ann joins room2 before room1, yet the events are expected in ascending room id order.
    addMember(ann, room2);
    addMember(ann, room1);
    addMember(bob, room1);
    addMember(carl, room2);
    addMember(bob, room2);

    relations()->deleteUserToRoomRelationsByUserId(ann);

    ASSERT_EQ(events().size(), 2);
    expectDeleted(events(), 0, ann, room1, {ann, bob, carl});
    // Once her last membership is gone ann has no room mates, so a list worked out after that
    // deletion would be empty. Bob shares both rooms with her and is still named once.
    expectDeleted(events(), 1, ann, room2, {ann, bob, carl});
    EXPECT_EQ(storedRelations(), (QStringList{pair(bob, room1), pair(bob, room2), pair(carl, room2)}));
}

TEST_F(UserToRoomRelationEngineTest, Queries)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 bob = insertUser(QStringLiteral("bob")).userId();
    const qint64 loner = insertUser(QStringLiteral("loner")).userId();
    const qint64 nobody = insertUser(QStringLiteral("nobody")).userId();
    const qint64 room1 = insertRoom().roomId();
    const qint64 room2 = insertRoom().roomId();
    const qint64 lonely = insertRoom().roomId();
    // Bob joins room1 before ann, and ann joins room2 before room1, so the ascending answers below
    // cannot come from the order of creation.
    EXPECT_FALSE(relations()->createUserToRoomRelation(relation(bob, room1, true)).isRefused());
    EXPECT_FALSE(relations()->createUserToRoomRelation(relation(ann, room2)).isRefused());
    EXPECT_FALSE(relations()->createUserToRoomRelation(relation(ann, room1, true)).isRefused());
    EXPECT_FALSE(relations()->createUserToRoomRelation(relation(loner, lonely)).isRefused());

    EXPECT_EQ(relations()->roomIdsByUserId(ann), (QList<qint64>{room1, room2}));
    EXPECT_EQ(relations()->userIdsByRoomId(room1), (FlatSet<qint64>{ann, bob}));
    EXPECT_EQ(relations()->moderatorUserIdsByRoomId(room1), (FlatSet<qint64>{ann, bob}));
    // Ann is in room2 as a plain member, so the room has a member but no moderator.
    EXPECT_TRUE(relations()->moderatorUserIdsByRoomId(room2).isEmpty());
    EXPECT_EQ(relations()->roomMateUserIdsByUserId(bob), (FlatSet<qint64>{ann, bob}));
    // A user counts as their own room mate: alone in a room the answer is that user, and without a
    // membership it is empty.
    EXPECT_EQ(relations()->roomMateUserIdsByUserId(loner), FlatSet<qint64>{loner});
    EXPECT_TRUE(relations()->roomMateUserIdsByUserId(nobody).isEmpty());
    EXPECT_TRUE(relations()->userToRoomRelationByUserIdAndRoomId(bob, room2).isNull());
    EXPECT_EQ(relations()->userToRoomRelationsByUserId(ann).roomIds(), (FlatSet<qint64>{room1, room2}));
    EXPECT_EQ(relations()->userToRoomRelationsByRoomId(room1).userIds(), (FlatSet<qint64>{ann, bob}));
    // One membership comes from each of the two rooms, ann's in room2 and the loner's; the two in
    // room1 are left out.
    EXPECT_EQ(relations()->userToRoomRelationsByRoomIds({room2, lonely}).size(), 2);
    EXPECT_EQ(relations()->allUserToRoomRelations().size(), 4);
}

/*
 * Checks the sorted sets of users, rooms and memberships, and the bundle that offers the same
 * memberships as a whole, by user and by room. The sets hold one element per key in ascending key
 * order, whatever the order or repetition of the input. For the bundle the tests insert and remove
 * memberships and then read the views back, since these must agree after each change. The last
 * test compares a bundle changed step by step with one built directly from the final memberships.
 */
#include "room_set.h"
#include "user_set.h"
#include "user_to_room_relation_bundle.h"
#include "user_to_room_relation_set.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

User user(qint64 id, bool isAdmin = false, const QString &name = QStringLiteral("u"))
{
    return User(id, name, QString(), UserStatus::Active, isAdmin, UserProperties(), 0, 0);
}

Room room(qint64 id, const QString &name = QStringLiteral("r"))
{
    return Room(id, RoomType::Public, name, RoomProperties(), 0, 0);
}

// The moderator flag is not part of the key. Two relations with the same user and room can differ
// in it, which shows whether an insert replaced the stored one.
UserToRoomRelation relation(qint64 userId, qint64 roomId, bool isModerator = false)
{
    UserToRoomRelationProperties properties;
    properties.setIsModerator(isModerator);
    return UserToRoomRelation(userId, roomId, properties);
}

// Keeps the iteration order, so comparing the result checks the sorting as well as the content.
template <typename Set>
QList<qint64> userIdsOf(const Set &set)
{
    QList<qint64> ids;
    for (const auto &element : set)
        ids.append(element.userId());
    return ids;
}

QList<std::pair<qint64, qint64>> pairsOf(const UserToRoomRelationSet &set)
{
    QList<std::pair<qint64, qint64>> pairs;
    for (const UserToRoomRelation &r : set)
        pairs.append({r.userId(), r.roomId()});
    return pairs;
}

using Pairs = QList<std::pair<qint64, qint64>>;

} // namespace

TEST(UserSet, NormalizesFindsRemovesAndFilters)
{
    // User 5 is given twice and the ids are out of order; the set must come out as 1, 3, 5.
    const QList<User> given{user(5), user(3, true), user(5), user(1)};
    UserSet set(given);
    EXPECT_EQ(userIdsOf(set), (QList<qint64>{1, 3, 5}));
    EXPECT_EQ(userIdsOf(given), (QList<qint64>{5, 3, 5, 1})); // the caller's list is left as it was
    EXPECT_EQ(set.userIds(), FlatSet<qint64>({1, 3, 5}));
    EXPECT_EQ(set.findByUserId(3).userId(), 3);
    // A missing id gives a null user instead of an error, and so does 0, which no user here has.
    EXPECT_TRUE(set.findByUserId(4).isNull());
    EXPECT_TRUE(set.findByUserId(0).isNull());

    EXPECT_EQ(userIdsOf(set.filteredByIsAdmin(true)), (QList<qint64>{3}));
    EXPECT_EQ(userIdsOf(set.filteredByIsAdmin(false)), (QList<qint64>{1, 5}));
    // The wanted ids may be unsorted, repeated or unknown: {5, 9, 1, 5} selects 1 and 5, once each
    // and in set order.
    EXPECT_EQ(userIdsOf(set.filteredByUserIds({5, 9, 1, 5})), (QList<qint64>{1, 5}));
    EXPECT_TRUE(set.filteredByUserIds({}).isEmpty());
    EXPECT_TRUE(set.filteredByUserIds({2, 4}).isEmpty());

    // Removing an id that is not in the set changes nothing.
    set.removeByUserId(4);
    EXPECT_EQ(set.size(), 3);
    set.removeByUserId(3);
    EXPECT_EQ(userIdsOf(set), (QList<qint64>{1, 5}));
    EXPECT_EQ(set.toString(), "UserSet[1, 5]");
    EXPECT_EQ(UserSet().toString(), "UserSet[]");
}

TEST(RoomSet, InsertReplacesOrPlacesInOrder)
{
    RoomSet set({room(5), room(1), room(3)});
    // An id already present is replaced in place: the size stays 3 and the new name is found.
    set.insert(room(5, QStringLiteral("replaced")));
    EXPECT_EQ(set.size(), 3);
    EXPECT_EQ(set.findByRoomId(5).roomName(), "replaced");
    // Id 4 has to go between 3 and 5, while 0 and 9 below test the places before the first and
    // after the last element.
    set.insert(room(4));
    EXPECT_EQ(set.roomIds().values(), (QList<qint64>{1, 3, 4, 5}));
    set.insert(room(0));
    set.insert(room(9));
    EXPECT_EQ(set.roomIds().values(), (QList<qint64>{0, 1, 3, 4, 5, 9}));
    set.removeByRoomId(4);
    set.removeByRoomId(7);
    EXPECT_EQ(set.roomIds().values(), (QList<qint64>{0, 1, 3, 5, 9}));
    EXPECT_TRUE(set.findByRoomId(4).isNull());
    EXPECT_EQ(set.filteredByRoomIds({9, 3, 3, 8}).roomIds().values(), (QList<qint64>{3, 9}));

    EXPECT_EQ(RoomSet().toString(), "RoomSet[]");
    // Rooms are printed with their own debug text, whereas the user set above prints just ids.
    EXPECT_EQ(RoomSet({room(2)}).toString(), "RoomSet[" + room(2).toString() + "]");
}

TEST(UserToRoomRelationSet, OrdersByUserThenRoom)
{
    // The pair 3:4 is given twice with different moderator flags. Only the pairs are compared, so
    // this does not settle which of the two is kept.
    UserToRoomRelationSet set({relation(3, 4), relation(2, 9), relation(3, 1), relation(4, 4), relation(3, 4, true)});
    EXPECT_EQ(pairsOf(set), (Pairs{{2, 9}, {3, 1}, {3, 4}, {4, 4}}));
    EXPECT_FALSE(set.find(3, 4).isNull());
    set.remove(3, 4);
    EXPECT_TRUE(set.find(3, 4).isNull());
    // The second removal finds nothing and must leave the neighbouring pairs alone.
    set.remove(3, 4);
    EXPECT_EQ(pairsOf(set), (Pairs{{2, 9}, {3, 1}, {4, 4}}));
    set.insert(relation(3, 2, true));
    // The later insert wins: the pair stays single and its moderator flag goes from true to false.
    set.insert(relation(3, 2, false));
    EXPECT_EQ(pairsOf(set), (Pairs{{2, 9}, {3, 1}, {3, 2}, {4, 4}}));
    EXPECT_FALSE(set.find(3, 2).properties().isModerator());
    EXPECT_EQ(set.userIds().values(), (QList<qint64>{2, 3, 4}));
}

TEST(UserToRoomRelationSet, RoomIdsMembersAndDebugText)
{
    const UserToRoomRelationSet set({relation(1, 7), relation(2, 3), relation(2, 7)});
    EXPECT_EQ(set.roomIds().values(), (QList<qint64>{3, 7}));
    // The memberships are turned round to room first: room 3 has user 2, and room 7 has users 1
    // and 2.
    const QMap<qint64, FlatSet<qint64>> expected{{3, {2}}, {7, {1, 2}}};
    EXPECT_EQ(set.userIdsByRoomId(), expected);

    // Takes the properties' text from a default object, so this test does not depend on how it is
    // written.
    const QString properties = UserToRoomRelationProperties().toString();
    EXPECT_EQ(UserToRoomRelationSet({relation(1, 7), relation(2, 3)}).toString(),
              "UserToRoomRelationSet[1:7:" + properties + ", 2:3:" + properties + "]");
    EXPECT_EQ(UserToRoomRelationSet().toString(), "UserToRoomRelationSet[]");
}

// GoogleTest builds the fixture anew for each test, so changes to the bundle do not carry over.
// User 1 is in rooms 10 and 11 and user 2 in room 10, so one removal can empty a user's or a
// room's entry while the other keeps members.
class UserToRoomRelationBundleTest : public ::testing::Test
{
protected:
    UserToRoomRelationBundle bundle{UserToRoomRelationSet({relation(1, 10), relation(2, 10), relation(1, 11)})};
};

TEST_F(UserToRoomRelationBundleTest, IndexesByUserAndRoom)
{
    EXPECT_EQ(pairsOf(bundle.relationsByRoomId(10)), (Pairs{{1, 10}, {2, 10}}));
    EXPECT_EQ(pairsOf(bundle.relationsByRoomId(11)), (Pairs{{1, 11}}));
    EXPECT_EQ(pairsOf(bundle.relationsByUserId(1)), (Pairs{{1, 10}, {1, 11}}));
    EXPECT_EQ(pairsOf(bundle.relationsByUserId(2)), (Pairs{{2, 10}}));
    EXPECT_TRUE(bundle.relationsByUserId(3).isEmpty());
    // The relations of several rooms come back as one set ordered by user and then room, not
    // grouped by room, and the repeated 11 adds nothing.
    EXPECT_EQ(pairsOf(bundle.relationsByRoomIds({11, 10, 11})), (Pairs{{1, 10}, {1, 11}, {2, 10}}));
    EXPECT_TRUE(bundle.relationsByRoomIds({99}).isEmpty());
    EXPECT_EQ(bundle.toString(), "UserToRoomRelationBundle[m_all.size()=3]");
}

TEST_F(UserToRoomRelationBundleTest, InsertReplacesEverywhere)
{
    // The pair exists already with the flag unset. The whole set, the user's view and the room's
    // view must all show the new flag, or readers of one view would see an old membership.
    bundle.insert(relation(1, 10, true));
    EXPECT_EQ(bundle.all().size(), 3);
    EXPECT_TRUE(bundle.all().find(1, 10).properties().isModerator());
    EXPECT_TRUE(bundle.relationsByUserId(1).find(1, 10).properties().isModerator());
    EXPECT_TRUE(bundle.relationsByRoomId(10).find(1, 10).properties().isModerator());
    EXPECT_EQ(bundle.relationsByRoomId(10).size(), 2);

    // Neither user 3 nor room 12 is known yet, so this insert has to create an entry in both
    // views.
    bundle.insert(relation(3, 12));
    EXPECT_EQ(pairsOf(bundle.relationsByRoomId(12)), (Pairs{{3, 12}}));
    EXPECT_EQ(pairsOf(bundle.relationsByUserId(3)), (Pairs{{3, 12}}));
}

TEST_F(UserToRoomRelationBundleTest, RemoveErasesEmptiedIndexEntries)
{
    // This was user 2's last membership, while room 10 still has user 1.
    bundle.remove(2, 10);
    EXPECT_TRUE(bundle.relationsByUserId(2).isEmpty());
    EXPECT_EQ(pairsOf(bundle.relationsByRoomId(10)), (Pairs{{1, 10}}));
    EXPECT_EQ(bundle.all().size(), 2);

    bundle.remove(1, 11);
    bundle.remove(1, 10);
    EXPECT_TRUE(bundle.all().isEmpty());
    EXPECT_TRUE(bundle.relationsByRoomIds({10, 11}).isEmpty());

    bundle.remove(5, 50); // never inserted
    EXPECT_TRUE(bundle.relationsByUserId(5).isEmpty());
    EXPECT_EQ(bundle.toString(), "UserToRoomRelationBundle[m_all.size()=0]");
}

// A room's deletion takes its members out one after another. Whether the set of all memberships is read after
// every departure or only at the end, and with a membership written between departures, the bundle ends as one
// built from the memberships that remain, and the other rooms keep theirs.
TEST(UserToRoomRelationBundleRoomEmptied, EndsAsABundleBuiltWithoutTheRoom)
{
    constexpr qint64 kBigRoom = 100;
    QList<UserToRoomRelation> relations;
    QList<UserToRoomRelation> remaining;
    for (qint64 userId = 1; userId <= 40; ++userId) {
        relations.append(relation(userId, kBigRoom, userId == 1));
        // Room 200 gets every third user, 13 in all, with even ones as moderators, and room 300
        // every fifth, 8 in all. With the 40 members of the big room the bundle starts with 61
        // memberships.
        if (userId % 3 == 0)
            remaining.append(relation(userId, 200, userId % 2 == 0));
        if (userId % 5 == 0)
            remaining.append(relation(userId, 300));
    }
    relations.append(remaining);
    // User 7 is not among the multiples of five, so 7:300 is a new pair and not a replacement.
    const UserToRoomRelation writtenMeanwhile = relation(7, 300, true);
    // Added after relations took its copy of remaining, so the starting bundle lacks this
    // membership while the expected one has it.
    remaining.append(writtenMeanwhile);
    const UserToRoomRelationBundle expected{UserToRoomRelationSet(remaining)};

    // The reads are part of what is tested: one run reads the whole set after each removal, the
    // other during the loop just at user 30. Both must end with the same content.
    for (const bool readsAllAfterEach : {true, false}) {
        SCOPED_TRACE(readsAllAfterEach);
        UserToRoomRelationBundle bundle{UserToRoomRelationSet(relations)};
        for (qint64 userId = 1; userId <= 40; ++userId) {
            bundle.remove(userId, kBigRoom);
            EXPECT_TRUE(bundle.find(userId, kBigRoom).isNull());
            if (userId == 20)
                bundle.insert(writtenMeanwhile);
            if (readsAllAfterEach || userId == 30) {
                // The expected bundle holds 22 memberships outside the big room, one of which is
                // inserted at user 20, before this check. After user 10 the count is 30 + 21 = 51,
                // and after user 20 it is 20 + 22 = 42.
                const qsizetype others = expected.all().size() - (userId < 20 ? 1 : 0);
                ASSERT_EQ(bundle.all().size(), 40 - userId + others);
                EXPECT_EQ(bundle.relationsByRoomId(kBigRoom).size(), 40 - userId);
            }
        }
        bundle.remove(7, kBigRoom); // gone already

        EXPECT_EQ(bundle.all().relations(), expected.all().relations());
        // Includes users without any membership left, such as 1, for whom both bundles must give
        // an empty result.
        for (qint64 userId = 1; userId <= 40; ++userId)
            EXPECT_EQ(bundle.relationsByUserId(userId).relations(), expected.relationsByUserId(userId).relations())
                << userId;
        EXPECT_TRUE(bundle.relationsByRoomId(kBigRoom).isEmpty());
        for (const qint64 roomId : {200, 300})
            EXPECT_EQ(bundle.relationsByRoomId(roomId).relations(), expected.relationsByRoomId(roomId).relations());
        EXPECT_EQ(bundle.find(7, 300), writtenMeanwhile);
        EXPECT_EQ(bundle.find(6, 200), relation(6, 200, true));
        // User 7 and room 200 both still have memberships, but not with each other.
        EXPECT_TRUE(bundle.find(7, 200).isNull());
    }
}

/*
 * Runs the user, picture, room and membership DAOs of one storage object against a real SQLite
 * database: rows go in through the DAOs or the fixture's helpers and are read back through the
 * same DAOs. Where the stored form or the surviving rows matter, a test calls finishTurn() and
 * then looks at the table with plain SQL. The three suite names are aliases of one fixture, so
 * they differ only in how the tests are grouped. Rows must go in parent first and come out child
 * first, because the foreign keys refuse a picture without its user and the removal of a user or
 * room that is still referred to.
 */
#include "storage_fixture.h"

#include "data_layer_exception.h"

#include <QCryptographicHash>

#include <sqlite3.h>

namespace {

using StorageImplUserTableTest = StorageFixture;

TEST_F(StorageImplUserTableTest, RoundTripAndLookups)
{
    UserProperties properties;
    properties.setEmailAddress(QStringLiteral("anna@example.com"));
    // The two times differ, and the status, admin flag and properties are set explicitly, so that
    // a swapped or dropped column can show up on reading.
    const User anna(m_storage->userDao()->nextUserId(), QStringLiteral("Anna"), QStringLiteral("h1"),
                    UserStatus::Suspended, true, properties, 11, 22);
    m_storage->userDao()->insertOrReplaceUser(anna);
    const User bert = insertUser(QStringLiteral("bert"));

    const User read = m_storage->userDao()->selectUserByUserId(anna.userId());
    EXPECT_EQ(read.toString(), anna.toString());
    // The hash and the properties are compared on their own, so that the test does not depend on
    // toString() showing them.
    EXPECT_EQ(read.passwordHash(), QStringLiteral("h1"));
    EXPECT_EQ(read.properties().toByteArray(), properties.toByteArray());
    // No row has id 99: a missing user comes back as the null user, not as an exception.
    EXPECT_TRUE(m_storage->userDao()->selectUserByUserId(99).isNull());
    EXPECT_EQ(m_storage->userDao()->selectUserByUserName(QStringLiteral("Anna")).userId(), anna.userId());
    // The stored name is "Anna"; the look-up is case-sensitive, so "anna" finds nobody.
    EXPECT_TRUE(m_storage->userDao()->selectUserByUserName(QStringLiteral("anna")).isNull());

    EXPECT_EQ(m_storage->userDao()->selectAllUsers().size(), 2);
    const QList<User> admins = m_storage->userDao()->selectUsersByIsAdmin(true);
    const QList<User> others = m_storage->userDao()->selectUsersByIsAdmin(false);
    // These sizes are asserted rather than expected, because first() must not be called on an
    // empty list.
    ASSERT_EQ(admins.size(), 1);
    ASSERT_EQ(others.size(), 1);
    EXPECT_EQ(admins.first().userId(), anna.userId());
    EXPECT_EQ(others.first().userId(), bert.userId());
}

TEST_F(StorageImplUserTableTest, WritingAUserUpdatesItsRowAndNeverRemovesAnother)
{
    const User anna = insertUser(QStringLiteral("anna"));
    const User bert = insertUser(QStringLiteral("bert"));
    const Room room = insertRoom();
    // The membership is the witness for the count at the end: it refers to bert's row, so
    // replacing that row by delete and insert could not pass unnoticed.
    addMember(bert.userId(), room.roomId());

    const User renamed(anna.userId(), QStringLiteral("anne"), QStringLiteral("h2"), UserStatus::Active, false,
                       UserProperties(), 1, 2);
    // The id is already in the table, so this takes the update path: the name changes from "anna"
    // to "anne" under the same id.
    m_storage->userDao()->insertOrReplaceUser(renamed);
    EXPECT_EQ(m_storage->userDao()->selectUserByUserId(anna.userId()).userName(), QStringLiteral("anne"));

    // Taking bert's name must fail instead of deleting bert.
    const User clash(anna.userId(), QStringLiteral("bert"), QStringLiteral("h3"), UserStatus::Active, false,
                     UserProperties(), 1, 3);
    EXPECT_THROW(m_storage->userDao()->insertOrReplaceUser(clash), DataLayerException);
    EXPECT_EQ(m_storage->userDao()->selectUserByUserId(bert.userId()).userName(), QStringLiteral("bert"));
    // The refused write leaves anna's row as the previous successful one made it, so a name
    // conflict changes neither of the two rows.
    EXPECT_EQ(m_storage->userDao()->selectUserByUserId(anna.userId()).userName(), QStringLiteral("anne"));
    finishTurn();
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM USER_TO_ROOM_RELATION")), 1);
}

TEST_F(StorageImplUserTableTest, DeletingAUserWithMembershipsFailsOnTheForeignKey)
{
    const User anna = insertUser(QStringLiteral("anna"));
    addMember(anna.userId(), insertRoom().roomId());
    // Memberships do not go along with their user; they have to be deleted first. The refused
    // delete leaves the user readable.
    EXPECT_THROW(m_storage->userDao()->deleteUserByUserId(anna.userId()), DataLayerException);
    EXPECT_FALSE(m_storage->userDao()->selectUserByUserId(anna.userId()).isNull());
}

using StorageImplPictureTableTest = StorageFixture;

TEST_F(StorageImplPictureTableTest, UserPictureRoundTripCountAndLastModified)
{
    UserPictureDao *dao = m_storage->userPictureDao();
    const User anna = insertUser(QStringLiteral("anna"));
    EXPECT_EQ(dao->selectUserPictureCount(), 0);
    // -1 is the answer for a user without a picture, so callers must test for it before treating
    // the result as a time.
    EXPECT_EQ(dao->selectUserPictureLastModifiedByUserId(anna.userId()), -1);
    // The length is passed explicitly because the data holds a zero byte: taken as a C string it
    // would end after four of the six bytes, and the test would miss an image cut short in
    // storage.
    dao->insertOrReplaceUserPicture(UserPicture(anna.userId(), QByteArray("\x89PNG\0x", 6), {}, 5, 6));
    const UserPicture read = dao->selectUserPictureByUserId(anna.userId());
    EXPECT_EQ(read.imageData(), QByteArray("\x89PNG\0x", 6));
    EXPECT_EQ(read.createdUtcMillis(), 5);
    // The created time is 5 and the modified time 6, so reading the wrong column would be noticed.
    EXPECT_EQ(dao->selectUserPictureLastModifiedByUserId(anna.userId()), 6);
    EXPECT_EQ(dao->selectUserPictureCount(), 1);
    EXPECT_TRUE(dao->selectUserPictureByUserId(99).isNull());
    finishTurn();
    // Empty properties are stored as a blob of length zero. A NULL would make the whole
    // concatenation NULL, and an empty text would give "text0".
    EXPECT_EQ(query(QStringLiteral("SELECT typeof(PROPERTIES) || length(PROPERTIES) FROM USER_PICTURE")),
              QStringList({"blob0"}));
    dao->deleteUserPictureByUserId(anna.userId());
    EXPECT_EQ(dao->selectUserPictureCount(), 0);
    // User 99 has no row, so the foreign key refuses the picture.
    EXPECT_THROW(dao->insertOrReplaceUserPicture(UserPicture(99, "x", {}, 1, 1)), DataLayerException);
}

TEST_F(StorageImplPictureTableTest, PictureChecksumsFollowIdsAndTimesOnly)
{
    UserPictureDao *dao = m_storage->userPictureDao();
    const qint64 a = insertUser(QStringLiteral("a")).userId();
    const qint64 b = insertUser(QStringLiteral("b")).userId();
    const qint64 c = insertUser(QStringLiteral("c")).userId();
    dao->insertOrReplaceUserPicture(UserPicture(a, "1", {}, 1, 10));
    dao->insertOrReplaceUserPicture(UserPicture(c, "3", {}, 1, 30));

    // The checksum covers 32 bytes here: id and modified time as 8-byte integers for a, then for
    // c, in ascending id order. User b has no picture and adds nothing, and the image bytes are
    // not part of it.
    QByteArray expected;
    for (const qint64 value : {a, qint64(10), c, qint64(30)})
        expected.append(reinterpret_cast<const char *>(&value), 8); // little-endian host
    // The ids are given in descending order on purpose: the result must not depend on the caller's
    // order.
    const QByteArray checksum = dao->selectUserPicturesChecksumByUserIds({c, a});
    EXPECT_EQ(checksum, QCryptographicHash::hash(expected, QCryptographicHash::Sha1));
    // A repeated id counts once, and an id without a picture leaves the checksum as it was.
    EXPECT_EQ(dao->selectUserPicturesChecksumByUserIds({a, c, a, b}), checksum);
    // No ids give the SHA-1 of no bytes, which is still a full digest and not an empty array.
    EXPECT_EQ(dao->selectUserPicturesChecksumByUserIds({}), QCryptographicHash::hash({}, QCryptographicHash::Sha1));
    // The image stays "1" and only the time moves from 10 to 11, which is enough to change the
    // checksum.
    dao->insertOrReplaceUserPicture(UserPicture(a, "1", {}, 1, 11));
    EXPECT_NE(dao->selectUserPicturesChecksumByUserIds({a, c}), checksum);

    RoomPictureDao *rooms = m_storage->roomPictureDao();
    const Room room = insertRoom();
    rooms->insertOrReplaceRoomPicture(RoomPicture(room.roomId(), "r", {}, 1, 10));
    EXPECT_EQ(rooms->selectRoomPictureLastModifiedByRoomId(room.roomId()), 10);
    EXPECT_EQ(rooms->selectRoomPictureCount(), 1);
    EXPECT_EQ(rooms->selectRoomPictureByRoomId(room.roomId()).imageData(), QByteArray("r"));
    EXPECT_EQ(rooms->selectRoomPicturesChecksumByRoomIds({room.roomId()}).size(), 20);
    // A room with a picture cannot go before its picture.
    EXPECT_THROW(m_storage->roomDao()->deleteRoomByRoomId(room.roomId()), DataLayerException);
    rooms->deleteRoomPictureByRoomId(room.roomId());
    m_storage->roomDao()->deleteRoomByRoomId(room.roomId());
    EXPECT_TRUE(m_storage->roomDao()->selectRoomByRoomId(room.roomId()).isNull());
}

// The times of pictures, one by one and for the checksums, are read without their images: reading them through the
// rows took every page of every image into the connection's page cache (a megabyte a picture, kept), whatever
// asked for them.
TEST_F(StorageImplPictureTableTest, PictureTimesAreReadWithoutTheirImages)
{
    constexpr int kPictures = 40;
    const QByteArray image(1024 * 1024, 'p');
    QList<qint64> userIds;
    for (int i = 0; i < kPictures; ++i) {
        userIds.append(insertUser(QStringLiteral("painter%1").arg(i)).userId());
        m_storage->userPictureDao()->insertOrReplaceUserPicture(UserPicture(userIds.last(), image, {}, 1, 10 + i));
    }
    // Writing 40 MiB of images can leave pages in the connection's cache; reopening keeps them out
    // of the baseline. The DAO is fetched from m_storage again afterwards.
    reopen();
    UserPictureDao *dao = m_storage->userPictureDao();
    // SQLite counts this for the whole process, so memory held by any other open connection is
    // part of both readings.
    const sqlite3_int64 before = sqlite3_memory_used();
    for (int i = 0; i < kPictures; ++i)
        EXPECT_EQ(dao->selectUserPictureLastModifiedByUserId(userIds.at(i)), 10 + i);
    EXPECT_EQ(dao->selectUserPictureLastModifiedByUserIds(userIds).size(), kPictures);
    EXPECT_EQ(dao->selectUserPicturesChecksumByUserIds(userIds).size(), 20);
    const sqlite3_int64 grown = sqlite3_memory_used() - before;
    // The bound is the size of two images, while keeping the pages of all 40 would take about 40
    // MiB.
    EXPECT_LT(grown, 2 * 1024 * 1024) << "SQLite holds " << grown / 1024 << " KiB more";
    // The picture itself is still read whole.
    EXPECT_EQ(dao->selectUserPictureByUserId(userIds.first()).imageData(), image);
}

TEST_F(StorageImplPictureTableTest, LastModifiedByIdsHasAnEntryPerPictureAmongTheIds)
{
    UserPictureDao *users = m_storage->userPictureDao();
    const qint64 a = insertUser(QStringLiteral("a")).userId();
    const qint64 b = insertUser(QStringLiteral("b")).userId();
    const qint64 c = insertUser(QStringLiteral("c")).userId();
    users->insertOrReplaceUserPicture(UserPicture(a, "1", {}, 1, 10));
    users->insertOrReplaceUserPicture(UserPicture(c, "3", {}, 1, 30));

    const QMap<qint64, qint64> both{{a, 10}, {c, 30}};
    // Of the five ids given, c appears twice, b has no picture and 999 has no user, which leaves
    // two entries. Ids without a picture are left out rather than mapped to -1.
    EXPECT_EQ(users->selectUserPictureLastModifiedByUserIds({c, b, a, c, 999}), both);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // template's angle brackets.
    EXPECT_EQ(users->selectUserPictureLastModifiedByUserIds({b}), (QMap<qint64, qint64>()));
    EXPECT_EQ(users->selectUserPictureLastModifiedByUserIds({}), (QMap<qint64, qint64>()));

    RoomPictureDao *rooms = m_storage->roomPictureDao();
    const qint64 r1 = insertRoom().roomId();
    const qint64 r2 = insertRoom().roomId();
    rooms->insertOrReplaceRoomPicture(RoomPicture(r2, "r", {}, 1, 20));
    EXPECT_EQ(rooms->selectRoomPictureLastModifiedByRoomIds({r2, r1}), (QMap<qint64, qint64>{{r2, 20}}));
    EXPECT_EQ(rooms->selectRoomPictureLastModifiedByRoomIds({}), (QMap<qint64, qint64>()));
}

using StorageImplRoomTableTest = StorageFixture;

TEST_F(StorageImplRoomTableTest, RoomsRoundTripAndMembershipSets)
{
    const Room green = insertRoom(QStringLiteral("green"));
    const Room blue = insertRoom(QStringLiteral("blue"));
    EXPECT_EQ(m_storage->roomDao()->selectRoomByRoomId(green.roomId()).toString(), green.toString());
    EXPECT_TRUE(m_storage->roomDao()->selectRoomByRoomId(99).isNull());
    EXPECT_EQ(m_storage->roomDao()->selectAllRooms().size(), 2);

    const qint64 a = insertUser(QStringLiteral("a")).userId();
    const qint64 b = insertUser(QStringLiteral("b")).userId();
    const qint64 c = insertUser(QStringLiteral("c")).userId();
    const qint64 loner = insertUser(QStringLiteral("loner")).userId();
    UserToRoomRelationDao *dao = m_storage->userToRoomRelationDao();
    UserToRoomRelationProperties properties;
    properties.setIsPinned(true);
    // Only this relation is written with a non-default property, so the read below shows that
    // properties are stored per user and room.
    dao->insertOrReplaceUserToRoomRelation(UserToRoomRelation(c, green.roomId(), properties));
    addMember(a, green.roomId());
    addMember(b, green.roomId());
    addMember(a, blue.roomId());

    EXPECT_EQ(dao->selectUserToRoomRelationByUserIdAndRoomId(c, green.roomId()).properties(), properties);
    EXPECT_TRUE(dao->selectUserToRoomRelationByUserIdAndRoomId(c, blue.roomId()).isNull());
    EXPECT_EQ(dao->selectUserToRoomRelationsByUserId(a).roomIds(), FlatSet<qint64>({green.roomId(), blue.roomId()}));
    EXPECT_EQ(dao->selectUserToRoomRelationsByRoomId(green.roomId()).userIds(), FlatSet<qint64>({a, b, c}));
    // Three members of green and one of blue: user a is in both rooms and counts once for each.
    EXPECT_EQ(dao->selectUserToRoomRelationsByRoomIds({blue.roomId(), green.roomId()}).size(), 4);
    EXPECT_TRUE(dao->selectUserToRoomRelationsByRoomIds({}).isEmpty());
    EXPECT_EQ(dao->selectAllUserToRoomRelations().size(), 4);
    // The user is part of the own result, and a user without any room, like loner below, still
    // gets exactly that one id.
    EXPECT_EQ(dao->selectRoomMateUserIdsByUserId(c), FlatSet<qint64>({a, b, c}));
    EXPECT_EQ(dao->selectRoomMateUserIdsByUserId(loner), FlatSet<qint64>({loner}));

    // User a is still a member of blue, so the room can go only after that membership has been
    // deleted.
    EXPECT_THROW(m_storage->roomDao()->deleteRoomByRoomId(blue.roomId()), DataLayerException);
    dao->deleteUserToRoomRelationByUserIdAndRoomId(a, blue.roomId());
    m_storage->roomDao()->deleteRoomByRoomId(blue.roomId());
    // Only the membership in green is left, so deleting the one in blue did not touch the user's
    // other room.
    EXPECT_EQ(dao->selectUserToRoomRelationsByUserId(a).size(), 1);
}

} // namespace

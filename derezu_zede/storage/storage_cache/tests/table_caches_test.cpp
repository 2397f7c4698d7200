/*
 * Tests the caches that copy small tables: users, rooms, room relations, attachment tasks and
 * server properties. Two ways into the same data are compared: cache() answers from memory, while
 * raw() goes straight to the table. A write through raw() stays unseen as long as the cache holds
 * its copy, which shows when a table is read; a write through cache() must reach both. Lookups by
 * name and by email address are checked after changes, deletions and a fresh load, since their
 * indexes have to follow the users.
 */
#include "log_capture.h"
#include "storage_cache_fixture.h"

#include "attachment_dao.h"
#include "attachment_download_task_dao.h"
#include "attachment_upload_task_dao.h"
#include "data_layer_exception.h"
#include "room_dao.h"
#include "server_property_dao.h"
#include "user_dao.h"
#include "user_to_room_relation_dao.h"

#include <algorithm>
#include <climits>
#include <limits>

namespace {

using TableCachesTest = StorageCacheFixture;

// Keeps the id and the other fields, so storing the result replaces the user instead of adding
// one.
User renamedUser(const User &user, const QString &userName)
{
    return User(user.userId(), userName, user.passwordHash(), user.status(), user.isAdmin(), user.properties(),
                user.createdUtcMillis(), user.lastModifiedUtcMillis());
}

TEST_F(TableCachesTest, UsersAreFoundByIdAndExactCurrentName)
{
    const User ann = insertUser(QStringLiteral("ann"));
    const User admin = insertUser(QStringLiteral("root"), true);
    UserDao *users = cache()->userDao();
    // A rename has to remove the old name from the index as well as add the new one; the next
    // lines ask for both, and for a spelling that differs in case.
    users->insertOrReplaceUser(renamedUser(ann, QStringLiteral("bea")));
    EXPECT_EQ(users->selectUserByUserName(QStringLiteral("bea")).userId(), ann.userId());
    EXPECT_TRUE(users->selectUserByUserName(QStringLiteral("ann")).isNull());
    EXPECT_TRUE(users->selectUserByUserName(QStringLiteral("Bea")).isNull());

    // A name clash is refused by the table, and the copy stays as the table is.
    EXPECT_THROW(users->insertOrReplaceUser(renamedUser(admin, QStringLiteral("bea"))), DataLayerException);
    // After the refused write "bea" still leads to ann and "root" to admin, so the name index was
    // not changed ahead of the table.
    EXPECT_EQ(users->selectUserByUserName(QStringLiteral("bea")).userId(), ann.userId());
    EXPECT_EQ(users->selectUserByUserName(QStringLiteral("root")).userId(), admin.userId());

    const auto ids = [](const QList<User> &list) {
        QList<qint64> result;
        for (const User &user : list)
            result.append(user.userId());
        return result;
    };
    // Lists are compared, so the order of the cache's answer has to match the table's too.
    EXPECT_EQ(ids(users->selectUsersByIsAdmin(false)), ids(raw()->userDao()->selectUsersByIsAdmin(false)));
    EXPECT_EQ(ids(users->selectUsersByIsAdmin(true)), QList<qint64>{admin.userId()});

    users->deleteUserByUserId(ann.userId());
    // A deletion must clear the name index as well as the entry by id.
    EXPECT_TRUE(users->selectUserByUserName(QStringLiteral("bea")).isNull());
    EXPECT_TRUE(users->selectUserByUserId(ann.userId()).isNull());
}

// A list of ids is answered as the table answers it id by id: the users that exist, ascending, whether the ids lie
// below, among or beyond the users, and whether they name a user twice over the walk or none at all.
TEST_F(TableCachesTest, UsersOfAListOfIdsAreThoseTheTableHolds)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 bea = insertUser(QStringLiteral("bea")).userId();
    const qint64 cid = insertUser(QStringLiteral("cid")).userId();
    const qint64 dan = insertUser(QStringLiteral("dan")).userId();
    const qint64 eve = insertUser(QStringLiteral("eve")).userId();
    // Deleted through the cache: gone from both layers' answers.
    cache()->userDao()->deleteUserByUserId(eve);
    const auto ids = [](const QList<User> &list) {
        QList<qint64> result;
        for (const User &user : list)
            result.append(user.userId());
        return result;
    };
    // The cases put ids before, between and after the stored ones, name the deleted user, and go
    // past 32 bits. Cut to 32 bits, UINT_MAX + bea would become bea - 1, which is ann's id when
    // the two were given out one after the other; such a cut would return a user nobody asked for.
    const QList<QList<qint64>> cases = {
        {},
        {ann, bea, cid},
        {-5, 0, ann, cid},
        {bea},
        {ann, cid + 1000, cid + 2000},
        {cid + 1000},
        {ann - 1, bea, bea + 1000000000},
        {dan, eve},
        {cid, eve, qint64(INT_MAX) + ann, qint64(UINT_MAX) + bea, std::numeric_limits<qint64>::max()},
    };
    for (const QList<qint64> &wanted : cases) {
        const FlatSet<qint64> set(wanted);
        const QList<qint64> expected = ids(raw()->userDao()->selectUsersByUserIds(set));
        EXPECT_EQ(ids(cache()->userDao()->selectUsersByUserIds(set)), expected) << wanted.size();
        // Also checks the table's own answer, which otherwise serves as the measure for the cache.
        for (const qint64 id : expected)
            EXPECT_TRUE(set.contains(id));
    }
    // A fixed expectation, independent of the table's answer, so both layers being wrong in the
    // same way would still show.
    EXPECT_EQ(ids(cache()->userDao()->selectUsersByUserIds(FlatSet<qint64>{-5, ann, cid, cid + 7})),
              (QList<qint64>{ann, cid}));
}

TEST_F(TableCachesTest, UsersAreFoundByTheirFirstEmailAddressInBothLayers)
{
    // Changes the addresses in a copy of the properties; the id and the rest stay, so the user is
    // replaced.
    const auto withAddresses = [](const User &user, const QStringList &addresses) {
        UserProperties properties = user.properties();
        properties.setEmailAddresses(addresses);
        return User(user.userId(), user.userName(), user.passwordHash(), user.status(), user.isAdmin(), properties,
                    user.createdUtcMillis(), user.lastModifiedUtcMillis());
    };
    UserDao *users = cache()->userDao();
    const User ann = insertUser(QStringLiteral("ann"));
    const User bea = insertUser(QStringLiteral("bea"));
    const User cid = insertUser(QStringLiteral("cid"));
    const User dan = insertUser(QStringLiteral("dan")); // no address at all
    users->insertOrReplaceUser(withAddresses(ann, {QStringLiteral("Ann@Example.com"), QStringLiteral("x@y.z")}));
    users->insertOrReplaceUser(withAddresses(bea, {QStringLiteral("shared@example.com")}));
    users->insertOrReplaceUser(withAddresses(cid, {QStringLiteral("SHARED@example.com")}));

    // Asks the cache and the table the same question, so the rules for case, blanks and shared
    // addresses must agree in both. A user that is not found counts as id 0.
    const auto expectFound = [&](const QString &address, qint64 userId) {
        SCOPED_TRACE(address.toStdString());
        for (UserDao *dao : {users, raw()->userDao()}) {
            const User found = dao->selectUserByEmailAddress(address);
            EXPECT_EQ(found.isNull() ? 0 : found.userId(), userId);
        }
    };
    expectFound(QStringLiteral("ann@example.COM"), ann.userId());
    expectFound(QStringLiteral("x@y.z"), 0);                         // only the first address counts
    expectFound(QStringLiteral(" ann@example.com"), 0);              // no trimming
    expectFound(QStringLiteral("shared@example.com"), bea.userId()); // the lowest id of those sharing it
    expectFound(QString(), 0);                                       // not the users without an address
    expectFound(QStringLiteral("  "), 0);

    // The index follows changes and deletions.
    users->insertOrReplaceUser(withAddresses(ann, {QStringLiteral("new@example.com")}));
    // bea held the shared address as the lowest id. Removing her must pass it on to cid and not
    // drop the address from the index.
    users->deleteUserByUserId(bea.userId());
    // dan takes the address that ann gave up just before, so a leftover index entry would still
    // lead to ann.
    users->insertOrReplaceUser(withAddresses(dan, {QStringLiteral("Ann@example.com")}));
    expectFound(QStringLiteral("ann@example.com"), dan.userId());
    expectFound(QStringLiteral("new@example.com"), ann.userId());
    expectFound(QStringLiteral("shared@example.com"), cid.userId());
}

TEST_F(TableCachesTest, UsersReadFromTheTableAreIndexedByNameAndAddress)
{
    // Writes past the cache, so the indexes tested below are built by loading the table and not by
    // single writes.
    UserDao *table = raw()->userDao();
    const auto writeUser = [&](const QString &userName, const QString &address) {
        UserProperties properties;
        properties.setEmailAddresses({address});
        const User user(table->nextUserId(), userName, QStringLiteral("hash"), UserStatus::Active, false, properties,
                        1, 1);
        table->insertOrReplaceUser(user);
        return user.userId();
    };
    const qint64 ann = writeUser(QStringLiteral("ann"), QStringLiteral("Ann@Example.com"));
    const qint64 bea = writeUser(QStringLiteral("bea"), QStringLiteral("shared@example.com"));
    const qint64 cid = writeUser(QStringLiteral("cid"), QStringLiteral("SHARED@example.com"));
    // Drops whatever user copy is held; the next question then loads the rows written above.
    cache()->clearCache();

    UserDao *users = cache()->userDao();
    QList<qint64> ids;
    for (const User &user : users->selectAllUsers())
        ids.append(user.userId());
    // The rows come back ascending by id. The three ids are then looked for singly, so further
    // users in the table would not matter.
    EXPECT_TRUE(std::is_sorted(ids.cbegin(), ids.cend()));
    EXPECT_TRUE(ids.contains(ann) && ids.contains(bea) && ids.contains(cid));
    EXPECT_EQ(users->selectUserByUserName(QStringLiteral("cid")).userId(), cid);
    EXPECT_EQ(users->selectUserByEmailAddress(QStringLiteral("ann@example.com")).userId(), ann);
    // bea and cid share the address apart from case; the lower id wins here just as it does for
    // users written through the cache.
    EXPECT_EQ(users->selectUserByEmailAddress(QStringLiteral("shared@example.com")).userId(), bea);
    users->deleteUserByUserId(bea);
    EXPECT_EQ(users->selectUserByEmailAddress(QStringLiteral("shared@example.com")).userId(), cid);
}

TEST_F(TableCachesTest, TablesAreReadOnceAndAgainAfterClear)
{
    const User ann = insertUser(QStringLiteral("ann"));
    insertRoom();
    // Makes sure the users are loaded before the table is changed behind the cache.
    cache()->userDao()->selectUserByUserId(ann.userId());
    raw()->userDao()->insertOrReplaceUser(renamedUser(ann, QStringLiteral("behind")));
    // The table already says "behind"; the old name proves that the answer came from the copy.
    EXPECT_EQ(cache()->userDao()->selectUserByUserId(ann.userId()).userName(), QStringLiteral("ann"));

    cache()->clearCache();
    // The room and relation caches print nothing between the brackets while not loaded, and a size
    // once they are, as the last line of this test shows for rooms. The others print 0.
    EXPECT_TRUE(cache()->toString().startsWith("StorageCacheImpl[UserCache[0], UserPictureCache[0], RoomCache[], "
                                               "RoomPictureCache[0], UserToRoomRelationCache[], "));
    EXPECT_TRUE(cache()->toString().endsWith(
        "AttachmentUploadTaskCache[0], AttachmentDownloadTaskCache[0], LocalDataItemCache[Empty], "
        "ServerPropertyCache[m_hash.size()=0]]"));
    // The first question after clearing reads the table, so the name written behind the cache
    // appears now.
    EXPECT_EQ(cache()->userDao()->selectUserByUserId(ann.userId()).userName(), QStringLiteral("behind"));
    cache()->roomDao()->deleteRoomByRoomId(999); // not in the set: nothing changes
    EXPECT_EQ(cache()->roomDao()->selectAllRooms().size(), 1);
    EXPECT_TRUE(cache()->toString().contains("UserCache[1], UserPictureCache[0], RoomCache[m_roomSetPtr->size()=1]"));
}

TEST_F(TableCachesTest, RoomMatesEqualTheTablesAnswer)
{
    const qint64 ann = insertUser(QStringLiteral("ann")).userId();
    const qint64 bob = insertUser(QStringLiteral("bob")).userId();
    const qint64 cyd = insertUser(QStringLiteral("cyd")).userId();
    const qint64 room = insertRoom().roomId();
    UserToRoomRelationDao *relations = cache()->userToRoomRelationDao();

    // A user without a room is still their own mate. Asking before anyone joins also means that
    // the later answers must follow the added relations.
    EXPECT_EQ(relations->selectRoomMateUserIdsByUserId(cyd), FlatSet<qint64>{cyd});
    addMember(ann, room);
    addMember(bob, room);
    addMember(cyd, room);
    EXPECT_EQ(relations->selectRoomMateUserIdsByUserId(cyd), (FlatSet<qint64>{ann, bob, cyd}));
    EXPECT_EQ(relations->selectRoomMateUserIdsByUserId(cyd),
              raw()->userToRoomRelationDao()->selectRoomMateUserIdsByUserId(cyd));
    // No room ids give an empty list, not the relations of every room.
    EXPECT_TRUE(relations->selectUserToRoomRelationsByRoomIds({}).isEmpty());
    relations->deleteUserToRoomRelationByUserIdAndRoomId(bob, room);
    // bob drops out of cyd's mates as soon as his relation is deleted, although the answer with
    // him was given before.
    EXPECT_EQ(relations->selectRoomMateUserIdsByUserId(cyd), (FlatSet<qint64>{ann, cyd}));
    EXPECT_TRUE(relations->selectUserToRoomRelationByUserIdAndRoomId(bob, room).isNull());
}

TEST_F(TableCachesTest, TaskTablesAreReadOnceAndKeptInIdOrder)
{
    const qint64 user = insertUser(QStringLiteral("ann")).userId();
    const qint64 room = insertRoom().roomId();
    const qint64 message = insertTextMessage(user, room).textMessageId();
    // Upload and download tasks are found by attachment id, so three attachments are stored first
    // and their ids kept in the order they were given out.
    QList<qint64> ids;
    for (int i = 0; i < 3; ++i) {
        const Attachment attachment = newAttachment(message, room);
        cache()->attachmentDao()->insertAttachment(attachment);
        ids.append(attachment.attachmentId());
    }
    AttachmentUploadTaskDao *uploads = cache()->attachmentUploadTaskDao();
    // Written to the table before the upload cache is first used, so the cache can know it only by
    // loading the table.
    raw()->attachmentUploadTaskDao()->insertOrReplaceAttachmentUploadTask(
        AttachmentUploadTask(ids[2], QStringLiteral("c"), AttachmentUploadTaskState::Active));
    uploads->insertOrReplaceAttachmentUploadTask(
        AttachmentUploadTask(ids[0], QStringLiteral("a"), AttachmentUploadTaskState::Paused));
    // The same attachment id again: the task is replaced, which is why "a2" is expected and only
    // two tasks are held.
    uploads->insertOrReplaceAttachmentUploadTask(
        AttachmentUploadTask(ids[0], QStringLiteral("a2"), AttachmentUploadTaskState::Active));

    // Loaded by the first write: behind the cache nothing more is seen.
    raw()->attachmentUploadTaskDao()->insertOrReplaceAttachmentUploadTask(
        AttachmentUploadTask(ids[1], QStringLiteral("b"), AttachmentUploadTaskState::Active));
    const QList<AttachmentUploadTask> all = uploads->selectAllAttachmentUploadTasks();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].filePathName(), QStringLiteral("a2"));
    // The task for ids[2] was written first and still comes last, because the list goes by id and
    // not by time of writing.
    EXPECT_EQ(all[1].attachmentId(), ids[2]);
    const AttachmentUploadTask missing = uploads->selectAttachmentUploadTaskByAttachmentId(ids[1]);
    EXPECT_TRUE(missing.isNull());
    // A task that was not found still reports a state, Active, so callers have to test isNull()
    // and not the state.
    EXPECT_EQ(missing.state(), AttachmentUploadTaskState::Active);
    EXPECT_TRUE(cache()->toString().contains("AttachmentUploadTaskCache[2], AttachmentDownloadTaskCache[0]"));

    cache()->clearCache();
    // Loaded again after clearing, the copy now includes the task for ids[1] that was written
    // behind it.
    EXPECT_EQ(uploads->selectAllAttachmentUploadTasks().size(), 3);
    uploads->deleteAttachmentUploadTaskByAttachmentId(ids[1]);
    EXPECT_TRUE(uploads->selectAttachmentUploadTaskByAttachmentId(ids[1]).isNull());

    AttachmentDownloadTaskDao *downloads = cache()->attachmentDownloadTaskDao();
    downloads->insertOrReplaceAttachmentDownloadTask(
        AttachmentDownloadTask(ids[1], QStringLiteral("d"), AttachmentDownloadTaskState::Completed));
    EXPECT_EQ(downloads->selectAttachmentDownloadTaskByAttachmentId(ids[1]).state(),
              AttachmentDownloadTaskState::Completed);
    // Read from the table itself: a write through the cache is stored and not just remembered.
    EXPECT_EQ(raw()->attachmentDownloadTaskDao()->selectAllAttachmentDownloadTasks().size(), 1);
}

TEST_F(TableCachesTest, ServerPropertiesAreRememberedUntilAnyPropertyIsWritten)
{
    ServerPropertyDao *properties = cache()->serverPropertyDao();
    EXPECT_TRUE(properties->selectServerPropertyByType(ServerPropertyType::ServerId).isNull());
    raw()->serverPropertyDao()->insertOrReplaceServerProperty(ServerProperty::fromServerId("behind"));
    // The absence was remembered too: the property now exists in the table, but the earlier answer
    // stands.
    EXPECT_TRUE(properties->selectServerPropertyByType(ServerPropertyType::ServerId).isNull());

    // Writing a different property is enough to forget the remembered answers, so the server id is
    // now read from the table.
    properties->insertOrReplaceServerProperty(ServerProperty::fromWebClientOptions(WebClientOptions()));
    EXPECT_EQ(properties->selectServerPropertyByType(ServerPropertyType::ServerId).toServerId(), QByteArray("behind"));
    // One entry, the server id just asked for: the options written above were not put into the
    // hash by the write.
    EXPECT_TRUE(cache()->toString().endsWith("ServerPropertyCache[m_hash.size()=1]]"));
}

} // namespace

/*
 * Checks local data items, server properties and user session snapshots. The least obvious part is
 * the StorageCache item: storing one installs triggers on the other tables, and any later change
 * there deletes it, so a stored snapshot cannot outlive the data it was taken from. The tests
 * write through the data-access objects, call finishTurn(), and then query the database directly
 * for what those objects do not show, such as triggers, row counts and column types.
 */
#include "storage_fixture.h"

#include "data_layer_exception.h"

namespace {

using StorageImplLocalDataTest = StorageFixture;


TEST_F(StorageImplLocalDataTest, SnapshotItemInstallsTriggersThatAnyChangeFires)
{
    const QString triggers = QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name");
    LocalDataItemDao *dao = m_storage->localDataItemDao();
    const User anna = insertUser(QStringLiteral("anna"));
    // Storing an item of this type is what installs the triggers; no separate call is needed.
    dao->insertOrReplaceLocalDataItem(LocalDataItem(dao->nextLocalDataItemId(), LocalDataItemDataType::StorageCache, "s"));
    finishTurn();
    const QStringList names = query(triggers);
    EXPECT_EQ(names.size(), 45); // three on each of the fifteen other tables
    EXPECT_TRUE(names.contains(QStringLiteral("ON_USER_ROW_INSERT")));
    EXPECT_TRUE(names.contains(QStringLiteral("ON_ID_COUNTER_ROW_UPDATE")));
    // The exact text is pinned: the trigger deletes by the stored number of the type, so
    // StorageCache has to stay 2 in the database.
    EXPECT_EQ(query(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'ON_USER_ROW_INSERT'")),
              QStringList({"CREATE TRIGGER ON_USER_ROW_INSERT AFTER INSERT ON USER BEGIN DELETE FROM LOCAL_DATA_ITEM "
                           "WHERE DATA_TYPE = 2;END"}));

    // A second snapshot while the triggers exist is fine; any change elsewhere removes both.
    dao->insertOrReplaceLocalDataItem(LocalDataItem(dao->nextLocalDataItemId(), LocalDataItemDataType::StorageCache, "t"));
    // One item, not two: ID_COUNTER has triggers as well, so taking the new id already deleted "s"
    // before "t" was inserted.
    EXPECT_EQ(dao->selectLocalDataItemsByDataType(LocalDataItemDataType::StorageCache, -1).size(), 1);
    // A fixed id leaves the counter alone, so no trigger fires and "t" stays beside "u". Taking
    // the id from nextLocalDataItemId() here would give 1 instead of 2.
    dao->insertOrReplaceLocalDataItem(LocalDataItem(10, LocalDataItemDataType::StorageCache, "u"));
    EXPECT_EQ(dao->selectLocalDataItemsByDataType(LocalDataItemDataType::StorageCache, -1).size(), 2);
    // A write to an unrelated table fires its trigger, which removes both snapshots at once.
    m_storage->serverPropertyDao()->insertOrReplaceServerProperty(ServerProperty::fromServerId("id"));
    EXPECT_TRUE(dao->selectLocalDataItemsByDataType(LocalDataItemDataType::StorageCache, -1).isEmpty());
    finishTurn();
    // Firing removes the items but not the triggers, which stay in place for the next snapshot.
    EXPECT_EQ(query(triggers).size(), 45);

    // Removing the snapshot type drops them; removing it again without triggers is fine.
    dao->deleteLocalDataItemsByDataType(LocalDataItemDataType::StorageCache);
    dao->deleteLocalDataItemsByDataType(LocalDataItemDataType::StorageCache);
    // An ordinary change to a table that had triggers still works after they are dropped.
    m_storage->userDao()->deleteUserByUserId(anna.userId());
    finishTurn();
    EXPECT_TRUE(query(triggers).isEmpty());
}

TEST_F(StorageImplLocalDataTest, OtherItemsNeitherCreateNorDropTriggers)
{
    LocalDataItemDao *dao = m_storage->localDataItemDao();
    const LocalDataItem first(dao->nextLocalDataItemId(), LocalDataItemDataType::TextMessagesReadTimestamps, "a");
    const LocalDataItem second(dao->nextLocalDataItemId(), LocalDataItemDataType::TextMessagesReadTimestamps, "b");
    // Inserted in reverse, so that the checks below can tell order by id from order of insertion.
    dao->insertOrReplaceLocalDataItem(second);
    dao->insertOrReplaceLocalDataItem(first);
    finishTurn();
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'")), 0);

    // A limit of -1 returns all items, while a limit of 1 keeps the one with the lowest id.
    const QList<LocalDataItem> all = dao->selectLocalDataItemsByDataType(LocalDataItemDataType::TextMessagesReadTimestamps, -1);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.first().data(), QByteArray("a"));
    const QList<LocalDataItem> limited = dao->selectLocalDataItemsByDataType(LocalDataItemDataType::TextMessagesReadTimestamps, 1);
    ASSERT_EQ(limited.size(), 1);
    EXPECT_EQ(limited.first().localDataItemId(), first.localDataItemId());
    EXPECT_EQ(dao->selectLocalDataItemByLocalDataItemId(second.localDataItemId()).data(), QByteArray("b"));
    EXPECT_TRUE(dao->selectLocalDataItemByLocalDataItemId(999).isNull());

    const qint64 snapshotId = dao->nextLocalDataItemId();
    dao->insertOrReplaceLocalDataItem(LocalDataItem(snapshotId, LocalDataItemDataType::StorageCache, "s"));
    dao->deleteLocalDataItemByLocalDataItemId(snapshotId); // by id: the triggers stay
    finishTurn();
    // All 45 remain with no snapshot left: only deletion by type drops the triggers, not deletion
    // by id.
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'")), 45);
}

TEST_F(StorageImplLocalDataTest, ServerPropertiesKeepOneRowPerType)
{
    ServerPropertyDao *dao = m_storage->serverPropertyDao();
    EXPECT_TRUE(dao->selectServerPropertyByType(ServerPropertyType::ServerId).isNull());
    dao->insertOrReplaceServerProperty(ServerProperty::fromServerId("first"));
    dao->insertOrReplaceServerProperty(ServerProperty::fromServerId("second"));
    // The type is the key, so "second" overwrites "first" and the table holds a single row.
    EXPECT_EQ(dao->selectServerPropertyByType(ServerPropertyType::ServerId).toServerId(), QByteArray("second"));
    finishTurn();
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM SERVER_PROPERTY")), 1);
}

TEST_F(StorageImplLocalDataTest, SessionSnapshotsRoundTripAsHexBlobs)
{
    UserSessionSnapshotDao *dao = m_storage->userSessionSnapshotDao();
    const User anna = insertUser(QStringLiteral("anna"));
    const QByteArray id1(32, '\x01');
    // Bytes of 0xfe are not valid UTF-8, so an id passed through text unencoded would not come
    // back intact.
    const QByteArray id2(32, '\xfe');
    const UserSessionSnapshotProperties properties(ClientType::fromInt(2), QStringLiteral("token"), QString(),
                                                   QByteArray("key"), true, UserPushNotificationOptions());
    dao->insertUserSessionSnapshot(UserSessionSnapshot(id1, anna.userId(), properties, 77));
    dao->insertUserSessionSnapshot(UserSessionSnapshot(id2, anna.userId(), {}, 78));
    // Two different refusals: a session id already stored, then a user that does not exist.
    EXPECT_THROW(dao->insertUserSessionSnapshot(UserSessionSnapshot(id1, anna.userId(), {}, 1)), DataLayerException);
    EXPECT_THROW(dao->insertUserSessionSnapshot(UserSessionSnapshot("x", 999, {}, 1)), DataLayerException);

    const QList<UserSessionSnapshot> all = dao->selectAllUserSessionSnapshots();
    ASSERT_EQ(all.size(), 2);
    // The order of the selection is not relied on; the snapshot is picked by its id.
    const UserSessionSnapshot &first = all.first().userSessionId() == id1 ? all.first() : all.last();
    EXPECT_EQ(first.userSessionId(), id1);
    EXPECT_EQ(first.userId(), anna.userId());
    EXPECT_EQ(first.properties(), properties);
    EXPECT_EQ(first.lastAccessedByClientUtcMillis(), 77);
    finishTurn();
    // typeof() reports how SQLite stored each value, so this fails if the ids are written as text.
    EXPECT_EQ(query(QStringLiteral("SELECT typeof(USER_SESSION_ID) FROM USER_SESSION_SNAPSHOT")),
              QStringList({"blob", "blob"}));

    dao->deleteUserSessionSnapshotByUserSessionId(id1);
    ASSERT_EQ(dao->selectAllUserSessionSnapshots().size(), 1);
    dao->deleteAllUserSessionSnapshots();
    EXPECT_TRUE(dao->selectAllUserSessionSnapshots().isEmpty());
}

TEST_F(StorageImplLocalDataTest, SnapshotsWithAnUnreadableIdAreDroppedAndDeleted)
{
    UserSessionSnapshotDao *dao = m_storage->userSessionSnapshotDao();
    const User anna = insertUser(QStringLiteral("anna"));
    dao->insertUserSessionSnapshot(UserSessionSnapshot(QByteArray(32, 'a'), anna.userId(), {}, 1));
    // Neither value is a readable hex id: "abc" has an odd number of digits and "zz" has no hex
    // digits. They are written by direct SQL because the data-access object would encode an id
    // properly.
    for (const char *bad : {"abc", "zz"}) {
        execDirect(QByteArray("INSERT INTO USER_SESSION_SNAPSHOT VALUES ('") + bad + "', "
                   + QByteArray::number(anna.userId()) + ", x'', 1)");
    }
    // Reading also cleans up: the two bad rows are left out of the result and deleted from the
    // table, so the count below is 1 without any explicit delete.
    const QList<UserSessionSnapshot> all = dao->selectAllUserSessionSnapshots();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().userSessionId(), QByteArray(32, 'a'));
    finishTurn();
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM USER_SESSION_SNAPSHOT")), 1);
}

} // namespace

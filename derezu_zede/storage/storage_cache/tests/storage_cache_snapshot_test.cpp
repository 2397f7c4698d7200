/*
 * Checks that what the text message cache holds survives a close and reopen, and that a stale or
 * unreadable snapshot leads to empty caches instead of wrong answers. Saved queries fill three
 * sub-caches, close() writes them as one LOCAL_DATA_ITEM row and leaves triggers in the database,
 * and open() reads the newest row and removes rows and triggers. A StorageImpl opened on the same
 * file between close() and open() plays a program that writes without the cache. Other tests call
 * toByteArray() and fromByteArray() directly to check the byte layout and each way of failing.
 */
#include "log_capture.h"
#include "storage_cache_fixture.h"

#include "arg_list.h"
#include "impl/storage_cache_impl.h"
#include "local_data_item_dao.h"
#include "text_message_dao.h"
#include "user_dao.h"
#include "user_to_room_relation_dao.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>

namespace {

class StorageCacheSnapshotTest : public StorageCacheFixture
{
protected:
    void SetUp() override
    {
        StorageCacheFixture::SetUp();
        m_user = insertUser(QStringLiteral("ann")).userId();
        m_room = insertRoom().roomId();
        addMember(m_user, m_room);
        m_top = insertTextMessage(m_user, m_room);
        // A reply has a parent, so it counts as unread but is not a top-level message of the
        // chart; the two answers therefore differ.
        m_reply = insertTextMessage(m_user, m_room, m_top.textMessageId());
    }

    storage_cache_impl::StorageCacheImpl *impl() const
    {
        return static_cast<storage_cache_impl::StorageCacheImpl *>(cache());
    }
    // Fills the three saved sub-caches.
    void askTheSavedQueries()
    {
        // One user and one room are asked about, which gives the single entry per sub-cache that
        // kRestored expects.
        cache()->textMessageDao()->selectUnreadTextMessagesSummaryByUserId(m_user);
        cache()->textMessageDao()->selectDiscussionChartRowsByRoomId(m_room);
        cache()->textMessageDao()->selectTextMessagePagesChecksumByRoomId(m_room, 50);
    }
    qint64 snapshotRows()
    {
        finishTurn();
        // 2 is how LocalDataItemDataType::StorageCache is stored: the rows that the tests write
        // with that type are the ones counted here.
        return queryInt("SELECT COUNT(*) FROM LOCAL_DATA_ITEM WHERE DATA_TYPE = 2");
    }
    qint64 triggers()
    {
        finishTurn();
        // Counts the triggers of the whole database, so 0 means that none of any kind is left.
        return queryInt("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'trigger'");
    }
    static QByteArray snapshotOf(qint16 version, const QByteArray &payload, const QByteArray &checksum)
    {
        // Same field order as a real snapshot: version, payload, checksum. Each is passed in
        // separately, so a test can spoil one and keep the others right.
        ArgList args;
        args.appendInt16(version);
        args.appendByteArray(payload);
        args.appendByteArray(checksum);
        return args.toByteArray();
    }
    static QByteArray sha1(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1); }

    using Sizes = storage_cache_impl::TextMessageCache::Sizes;
    // The text message cache with just the three sub-caches the snapshot carries, one entry each.
    static constexpr Sizes kRestored{.unreadSummaryUsers = 1, .summaryChecksumRooms = 1, .discussionChartRooms = 1};

    qint64 m_user = 0;
    qint64 m_room = 0;
    TextMessage m_top;
    TextMessage m_reply;
};

TEST_F(StorageCacheSnapshotTest, ARestartRestoresTheSavedQueriesWithoutReadingTheTable)
{
    askTheSavedQueries();
    const QByteArray checksum = cache()->textMessageDao()->selectTextMessagePagesChecksumByRoomId(m_room, 50);
    close();
    EXPECT_EQ(snapshotRows(), 1);
    // The count is exact, so adding or removing a trigger that close() leaves behind has to be
    // matched here.
    EXPECT_EQ(triggers(), 45);

    LogCapture log;
    open();
    EXPECT_EQ(log.countExcept(QtDebugMsg), 0);
    // Opening uses the snapshot up: the row and the triggers go together, and the next close()
    // writes new ones.
    EXPECT_EQ(snapshotRows(), 0);
    EXPECT_EQ(triggers(), 0);
    EXPECT_EQ(textMessageCacheSizes(), kRestored);

    // The table changes behind the cache; the restored answers are the ones saved.
    raw()->textMessageDao()->insertTextMessage(newTextMessage(m_user, m_room));
    // Had the table been read again, the message just written would make three unread ids and two
    // top-level ids, and the checksum would differ.
    TextMessageDao *dao = cache()->textMessageDao();
    EXPECT_EQ(dao->selectUnreadTextMessagesSummaryByUserId(m_user).unreadTextMessageIdsByRoomId().value(m_room),
              (FlatSet<qint64>{m_top.textMessageId(), m_reply.textMessageId()}));
    EXPECT_EQ(dao->selectDiscussionChartRowsByRoomId(m_room).topLevelTextMessageIds(),
              FlatSet<qint64>{m_top.textMessageId()});
    EXPECT_EQ(dao->selectTextMessagePagesChecksumByRoomId(m_room, 50), checksum);
}

TEST_F(StorageCacheSnapshotTest, AWriteWhileTheServerIsDownRemovesTheSnapshot)
{
    askTheSavedQueries();
    close();
    {
        // No cache is involved in this write, so it is the triggers left by close() that delete
        // the snapshot row.
        storage_impl::StorageImpl tool(databasePath());
        tool.userDao()->insertOrReplaceUser(
            User(tool.userDao()->nextUserId(), "tool", "hash", UserStatus::Active, false, UserProperties(), 1, 1));
    }
    EXPECT_EQ(snapshotRows(), 0);
    LogCapture log;
    open();
    EXPECT_EQ(log.countExcept(QtDebugMsg), 0);
    // A missing snapshot is an ordinary start: nothing is logged and the caches begin empty.
    EXPECT_EQ(textMessageCacheSizes(), Sizes());
}

TEST_F(StorageCacheSnapshotTest, OnlyTheNewestOfSeveralSnapshotsIsReadAndAllAreRemoved)
{
    askTheSavedQueries();
    // Taken while the cache is still open and filled, so these bytes are a valid snapshot to store
    // again under another id.
    const QByteArray good = impl()->toByteArray();
    close();
    {
        storage_impl::StorageImpl tool(databasePath());
        LocalDataItemDao *items = tool.localDataItemDao();
        // Removes the row that close() wrote, which leaves the two rows below as the only
        // candidates.
        items->deleteLocalDataItemsByDataType(LocalDataItemDataType::StorageCache);
        // Both ids first: taking an id while the triggers exist would delete the first snapshot.
        const qint64 older = items->nextLocalDataItemId();
        const qint64 newer = items->nextLocalDataItemId();
        items->insertOrReplaceLocalDataItem(LocalDataItem(older, LocalDataItemDataType::StorageCache, "broken"));
        items->insertOrReplaceLocalDataItem(LocalDataItem(newer, LocalDataItemDataType::StorageCache, good));
    }
    EXPECT_EQ(snapshotRows(), 2);
    LogCapture log;
    open();
    EXPECT_EQ(log.countExcept(QtDebugMsg), 0);
    EXPECT_EQ(snapshotRows(), 0);
    // The good bytes lie under the higher id. Had the broken row been used, the three sub-caches
    // would not be back.
    EXPECT_EQ(textMessageCacheSizes(), kRestored);
}

TEST_F(StorageCacheSnapshotTest, SnapshotsThatDoNotReadLeaveEveryCacheEmpty)
{
    askTheSavedQueries();
    const qint16 version = storage_cache_impl::StorageCacheImpl::SerializationVersion;
    // Cuts the payload out of the snapshot: 8 bytes stand before it and 25 after it, the last 20
    // being the SHA-1, hence 33. For the 48 bytes of empty caches this leaves 15.
    const QByteArray payload = impl()->toByteArray().mid(8, impl()->toByteArray().size() - 33);
    QByteArray flipped = payload;
    flipped[0] = char(flipped[0] ^ 0x01);
    // Gets a correct checksum below, so the failure comes from reading the section and not from
    // the checksum test.
    ArgList badSection;
    badSection.appendByteArray(QByteArray());
    badSection.appendByteArray("junk"); // the discussion section does not read
    badSection.appendByteArray(QByteArray());

    // Each case gets one step further before it fails: no version, wrong version, wrong checksum,
    // unreadable section. The last one names no message, so its log is not compared.
    const struct {
        QByteArray bytes;
        QString logged;
    } cases[] = {
        {QByteArray(), "\"Cannot read qint16 by index 0\""},
        {snapshotOf(version - 1, payload, sha1(payload)),
         QStringLiteral("Wrong serialization version: %1 ,  %2 expected").arg(version - 1).arg(version)},
        {snapshotOf(version, flipped, sha1(payload)), "Checksum mismatch"},
        {snapshotOf(version, badSection.toByteArray(), sha1(badSection.toByteArray())), QString()},
    };
    for (const auto &testCase : cases) {
        // Filled again for each case; otherwise the empty sizes below could be left over from the
        // case before.
        askTheSavedQueries();
        LogCapture log;
        EXPECT_FALSE(impl()->fromByteArray(testCase.bytes));
        if (!testCase.logged.isEmpty()) {
            EXPECT_EQ(log.criticals(), QStringList{testCase.logged});
        }
        EXPECT_EQ(textMessageCacheSizes(), Sizes());
    }

    close();
    {
        storage_impl::StorageImpl tool(databasePath());
        tool.localDataItemDao()->deleteLocalDataItemsByDataType(LocalDataItemDataType::StorageCache);
        // The new id is an argument, so it is taken before the row is inserted. The other way
        // round, a trigger still present could delete the row.
        tool.localDataItemDao()->insertOrReplaceLocalDataItem(
            LocalDataItem(tool.localDataItemDao()->nextLocalDataItemId(), LocalDataItemDataType::StorageCache, {}));
    }
    LogCapture log;
    open();
    // The reader logs the first message and the opening the second. The start goes on regardless,
    // and the bad row is removed so that the next start does not meet it again.
    EXPECT_EQ(log.criticals(), (QStringList{"\"Cannot read qint16 by index 0\"",
                                            "Can't deserialize StorageCacheImpl, app start may slow down"}));
    EXPECT_EQ(snapshotRows(), 0);
}

TEST_F(StorageCacheSnapshotTest, TheSnapshotOfEmptyCachesIsFortyEightBytes)
{
    cache()->clearCache();
    const QByteArray bytes = impl()->toByteArray();
    // 8 bytes up to the payload, 15 of payload, 5 before the checksum and 20 of SHA-1 make 48. The
    // payload therefore ends at 23, where the second comparison starts.
    ASSERT_EQ(bytes.size(), 48);
    EXPECT_EQ(bytes.left(8), QByteArray::fromHex("040300180f000000"));
    EXPECT_EQ(bytes.mid(23, 5), QByteArray::fromHex("1814000000"));
    // Empty caches are a valid snapshot, not a failure.
    EXPECT_TRUE(impl()->fromByteArray(bytes));
}

TEST_F(StorageCacheSnapshotTest, TheDatabaseFileIsReadableByItsOwnerOnly)
{
    cache()->saveCache();
    const QFileDevice::Permissions groupAndOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The mask keeps the six group and other bits, and none of them may be set.
    EXPECT_EQ(QFile::permissions(databasePath()) & groupAndOthers, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(databasePath()).testFlag(QFileDevice::ReadOwner));
}

TEST_F(StorageCacheSnapshotTest, ARolledBackTransactionEmptiesTheSmallTablesAndKeepsTheRoomsItDidNotWrite)
{
    finishTurn();
    askTheSavedQueries();
    // Fills the user cache, so that UserCache[0] below shows a drop and not a cache that was never
    // loaded.
    cache()->userDao()->selectAllUsers();
    const Sizes held = textMessageCacheSizes();
    QSignalSpy spy(cache(), &Storage::transactionRolledBack);
    LogCapture log;
    // Only the signal is sent and nothing is undone in the table. The turn was finished before and
    // has written no message since, so the text message cache has nothing to drop, while the user
    // cache empties whole.
    emit raw()->transactionRolledBack();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(cache()->toString().startsWith("StorageCacheImpl[UserCache[0], "));
    EXPECT_EQ(textMessageCacheSizes(), held);
}

} // namespace

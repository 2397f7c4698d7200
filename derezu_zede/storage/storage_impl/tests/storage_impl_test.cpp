/*
 * Checks the storage as a whole against real database files: what opening one creates or refuses,
 * how ids are handed out, when writes are committed or rolled back, and how the write-ahead log
 * reaches the database file. Most tests write through the data access objects, end the turn with
 * finishTurn() or close(), and then compare what a second connection reads from the file. Reads
 * through m_storage use the storage's own connection and so also see what is not committed yet;
 * which of the two a test uses decides what it proves.
 */
#include "storage_fixture.h"

#include "commit_gate.h"
#include "data_layer_exception.h"
#include "impl/dao_context.h"
#include "impl/statement_cache.h"
#include "impl/transaction_automator.h"
#include "impl/wal_checkpointer.h"
#include "local_data_item_dao.h"
#include "room_dao.h"
#include "sqlite_database.h"
#include "sqlite_statement_cursor.h"
#include "storage_schema.h"
#include "user_dao.h"
#include "user_to_room_relation_dao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>

#include "test_timing.h"

#include <sys/stat.h>

namespace {

using storage_impl::StorageImpl;
using storage_impl::WalCheckpointer;

// Runs the action and returns the place a DataLayerException names, with its text in message.
// Without an exception the result is a null string and message stays as it was, so the comparisons
// in the callers fail; exceptions of other types pass through to the test framework.
QString whereOf(const std::function<void()> &action, QString *message)
{
    try {
        action();
    } catch (const DataLayerException &e) {
        *message = QString::fromUtf8(e.what());
        return e.where();
    }
    return QString();
}

using StorageImplOpeningTest = StorageFixture;

TEST_F(StorageImplOpeningTest, EmptyPathThrowsBeforeTouchingTheDisk)
{
    QString message;
    // The place is compared whole, with the number after the colon, so this text has to change
    // together with the one the constructor reports.
    EXPECT_EQ(whereOf([] { StorageImpl storage{QString()}; }, &message), QStringLiteral("StorageImpl::StorageImpl:68"));
    EXPECT_EQ(message, QStringLiteral("The databaseFilePathName is empty."));
}

TEST_F(StorageImplOpeningTest, CreatesTheMissingFolderChainAndRefusesAnImpossibleOne)
{
    const QString nested = m_dir.filePath(QStringLiteral("a/b/c/db.sqlite"));
    { StorageImpl storage(nested); }
    EXPECT_TRUE(QFile::exists(nested));

    // A plain file stands where a folder is needed, so the path below it cannot be created
    // whatever the permissions are.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString message;
    const QString where = whereOf(
        [&] { StorageImpl storage(m_dir.filePath(QStringLiteral("blocker/sub/db.sqlite"))); }, &message);
    EXPECT_EQ(where, QStringLiteral("StorageImpl::StorageImpl:82"));
    EXPECT_EQ(message, QStringLiteral("Cannot create folder: ") + m_dir.filePath(QStringLiteral("blocker/sub")));
}

TEST_F(StorageImplOpeningTest, ThePageCacheIsSizedForTheDatabaseFile)
{
    // SQLite reports a cache size set in KiB as a negative number and one set in pages as a
    // positive one. The sign is turned here, so a size in pages would come out negative and match
    // no case.
    const auto cacheKib = [this] {
        SQLiteStatementCursor cursor(QStringLiteral("PRAGMA cache_size"), m_storage->daoContext()->database());
        return cursor.nextRow() ? -cursor.readNextInt64() : 0;
    };
    const struct {
        qint64 fileBytes; // 0: the new file as it is
        qint64 cacheKib;
    } cases[] = {
        {0, 64 * 1024},                 // at least 64 MiB
        {qint64(80) << 20, 100 * 1024}, // the file and a quarter
        {qint64(4) << 30, 1024 * 1024}, // at most 1 GiB
    };
    // The 80 MiB file gives 80 * 1.25 = 100 MiB, or 102,400 KiB; the 4 GiB file would give 5 GiB
    // and is held to 1 GiB, or 1,048,576 KiB.
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.fileBytes);
        if (testCase.fileBytes > 0) {
            // The size is chosen for the file found at opening, so the file is stretched while the
            // storage is closed and then opened again.
            close();
            // Sparse; SQLite takes the database's size from its header, not from the file's length.
            ASSERT_TRUE(QFile::resize(databasePath(), testCase.fileBytes));
            open();
        }
        EXPECT_EQ(cacheKib(), testCase.cacheKib);
    }
}

TEST_F(StorageImplOpeningTest, DatabaseFileIsReadableByItsOwnerOnly)
{
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(databasePath()).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(StorageImplOpeningTest, CreatesSixteenTablesAndTheirIndexes)
{
    close();
    EXPECT_EQ(query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")),
              QStringList({"ATTACHMENT", "ATTACHMENT_DOWNLOAD_TASK", "ATTACHMENT_UPLOAD_TASK", "CHAT_HISTORY_CLEARING",
                           "DIRECTORY_PASSWORD_STAMP", "ID_COUNTER", "LOCAL_DATA_ITEM", "ROOM", "ROOM_PICTURE",
                           "SERVER_PROPERTY", "TEXT_MESSAGE", "USER", "USER_PICTURE", "USER_SESSION_SNAPSHOT",
                           "USER_TO_ROOM_RELATION", "WEB_API_ACCESS_TOKEN_MINTER"}));
    // Indexes that SQLite makes by itself for PRIMARY KEY and UNIQUE constraints have no SQL text
    // and are left out. For the others the stored text is compared letter by letter, even the
    // blank before a parenthesis, because SQLite keeps the statement as it was written.
    EXPECT_EQ(query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                   "ORDER BY name"),
                    2),
              QStringList({"IDX_ATTACHMENT_ROOM_ID|CREATE INDEX IDX_ATTACHMENT_ROOM_ID ON ATTACHMENT(ROOM_ID)",
                           "IDX_ATTACHMENT_TEXT_MESSAGE_ID|CREATE INDEX IDX_ATTACHMENT_TEXT_MESSAGE_ID ON "
                           "ATTACHMENT(TEXT_MESSAGE_ID)",
                           "IDX_LOCAL_DATA_ITEM_DATA_TYPE|CREATE INDEX IDX_LOCAL_DATA_ITEM_DATA_TYPE ON "
                           "LOCAL_DATA_ITEM(DATA_TYPE)",
                           "IDX_ROOM_PICTURE_ROOM_ID_LAST_MODIFIED_UTC_MILLIS|CREATE INDEX "
                           "IDX_ROOM_PICTURE_ROOM_ID_LAST_MODIFIED_UTC_MILLIS ON ROOM_PICTURE (ROOM_ID, "
                           "LAST_MODIFIED_UTC_MILLIS)",
                           "IDX_TEXT_MESSAGE_ROOM_ID|CREATE INDEX IDX_TEXT_MESSAGE_ROOM_ID ON TEXT_MESSAGE(ROOM_ID)",
                           "IDX_TEXT_MESSAGE_ROOM_ID_CREATED_UTC_MILLIS|CREATE INDEX "
                           "IDX_TEXT_MESSAGE_ROOM_ID_CREATED_UTC_MILLIS ON TEXT_MESSAGE (ROOM_ID, CREATED_UTC_MILLIS)",
                           "IDX_TEXT_MESSAGE_ROOM_ID_PARENT_TEXT_MESSAGE_ID|CREATE INDEX "
                           "IDX_TEXT_MESSAGE_ROOM_ID_PARENT_TEXT_MESSAGE_ID ON TEXT_MESSAGE (ROOM_ID, "
                           "PARENT_TEXT_MESSAGE_ID)",
                           "IDX_TEXT_MESSAGE_USER_ID|CREATE INDEX IDX_TEXT_MESSAGE_USER_ID ON TEXT_MESSAGE(USER_ID)",
                           "IDX_USER_IS_ADMIN|CREATE INDEX IDX_USER_IS_ADMIN ON USER(IS_ADMIN)",
                           "IDX_USER_PICTURE_USER_ID_LAST_MODIFIED_UTC_MILLIS|CREATE INDEX "
                           "IDX_USER_PICTURE_USER_ID_LAST_MODIFIED_UTC_MILLIS ON USER_PICTURE (USER_ID, "
                           "LAST_MODIFIED_UTC_MILLIS)",
                           "IDX_USER_TO_ROOM_RELATION_ROOM_ID|CREATE INDEX IDX_USER_TO_ROOM_RELATION_ROOM_ID ON "
                           "USER_TO_ROOM_RELATION(ROOM_ID)",
                           "IDX_USER_TO_ROOM_RELATION_USER_ID|CREATE INDEX IDX_USER_TO_ROOM_RELATION_USER_ID ON "
                           "USER_TO_ROOM_RELATION(USER_ID)",
                           "IDX_USER_USER_NAME|CREATE INDEX IDX_USER_USER_NAME ON USER(USER_NAME)",
                           "IDX_WEB_API_ACCESS_TOKEN_MINTER_MINTER_USER_ID|CREATE INDEX "
                           "IDX_WEB_API_ACCESS_TOKEN_MINTER_MINTER_USER_ID ON "
                           "WEB_API_ACCESS_TOKEN_MINTER(MINTER_USER_ID)"}));
}

// A database made by the version 8 conversion and then opened by the storage must have exactly the schema of a
// database the storage created itself.
TEST_F(StorageImplOpeningTest, ConvertedDatabaseGetsTheIdenticalSchema)
{
    close();
    const QString schemaQuery = QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    const QStringList ownSchema = query(schemaQuery, 4);

    const QString convertedPath = m_dir.filePath(QStringLiteral("converted/zuredu_dovado_database_v9.db"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(convertedPath).absolutePath()));
    {
        // The inner block ends this connection before the file is read and then opened by the
        // storage.
        SQLiteDatabase database(convertedPath);
        for (const QString &statement : StorageSchema::conversionCreateTableStatements())
            database.exec(statement);
    }
    const QStringList convertedTables = queryFile(convertedPath, schemaQuery, 4);
    // query results join columns with "|", so the pattern picks the rows whose type is table. The
    // conversion makes 11 of the 16 tables; opening the storage has to add the other five.
    EXPECT_EQ(convertedTables.filter(QRegularExpression(QStringLiteral("^table\\|"))).size(), 11);
    // The whole row is looked up, SQL text included, so a table worded differently by the
    // conversion is named here, before the storage has touched the file.
    for (const QString &table : convertedTables)
        EXPECT_TRUE(ownSchema.contains(table)) << table.toStdString();

    { StorageImpl storage(convertedPath); }
    EXPECT_EQ(queryFile(convertedPath, schemaQuery, 4), ownSchema);
}

TEST_F(StorageImplOpeningTest, ReopeningKeepsDataAndSchema)
{
    insertUser(QStringLiteral("anna"));
    // Without this the schema query below would still work, but anna would be committed by closing
    // instead of by the turn.
    finishTurn();
    const QStringList schema = query(QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name"));
    reopen();
    EXPECT_EQ(query(QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name")), schema);
    EXPECT_EQ(m_storage->userDao()->selectAllUsers().size(), 1);
    EXPECT_EQ(m_storage->databaseFilePathName(), databasePath());
}

using StorageImplIdCounterTest = StorageFixture;

TEST_F(StorageImplIdCounterTest, KindsCountIndependentlyFromOneAndNeverRepeat)
{
    EXPECT_EQ(m_storage->userDao()->nextUserId(), 1);
    EXPECT_EQ(m_storage->roomDao()->nextRoomId(), 1);
    finishTurn();
    // The counter holds the next id to hand out, not the last one given: after id 1 it is 2.
    EXPECT_EQ(queryInt(QStringLiteral("SELECT NEXT_ENTITY_ID FROM ID_COUNTER WHERE ENTITY_TYPE = 1")), 2);

    const User user = insertUser(QStringLiteral("anna"));
    EXPECT_EQ(user.userId(), 2);
    // Deleting the user with the highest id must not free that id: the next one is 3, which a
    // counter derived from the largest stored id would get wrong.
    m_storage->userDao()->deleteUserByUserId(user.userId());
    finishTurn();
    reopen(); // an id taken without writing its entity is committed all the same
    EXPECT_EQ(m_storage->userDao()->nextUserId(), 3);
    EXPECT_EQ(m_storage->textMessageDao()->nextTextMessageId(), 1);
    EXPECT_EQ(m_storage->attachmentDao()->nextAttachmentId(), 1);
    EXPECT_EQ(m_storage->localDataItemDao()->nextLocalDataItemId(), 1);
    finishTurn();
    // Users took 1, 2 and 3, so their counter stands at 4; each of the other kinds took only id 1
    // and stands at 2.
    EXPECT_EQ(query(QStringLiteral("SELECT ENTITY_TYPE, NEXT_ENTITY_ID FROM ID_COUNTER ORDER BY ENTITY_TYPE"), 2),
              QStringList({"1|4", "2|2", "3|2", "5|2", "6|2"}));
}

// Ids refused one after another (files in their places after a restore) cost one write of the counter, not one
// each, and are never handed out again.
TEST_F(StorageImplIdCounterTest, IdsPassedOverAreSkippedWithOneWriteOfTheCounter)
{
    // Triggers on the counter's table record each row written to it, so the test counts actual
    // writes. Both kinds are needed, since the first id creates the counter's row and later ones
    // may change it in place.
    execDirect("CREATE TABLE COUNTER_WRITES (N INTEGER)");
    execDirect("CREATE TRIGGER COUNTED_UPDATE AFTER UPDATE ON ID_COUNTER BEGIN "
               "INSERT INTO COUNTER_WRITES VALUES (1); END");
    execDirect("CREATE TRIGGER COUNTED_INSERT AFTER INSERT ON ID_COUNTER BEGIN "
               "INSERT INTO COUNTER_WRITES VALUES (1); END");
    // The counter's first id (no row for it yet), then an id from its stored row.
    const struct {
        qint64 first;
        // The first case asks for 1 to 5001, which is 5001 candidates, and leaves the counter at
        // 5002, where the second begins. That one asks for 5002 to 7000, 1999 candidates, and
        // leaves 7001 for the plain call after the loop.
        qint64 free;
    } cases[] = {{1, 5001}, {5002, 7000}};
    qint64 writes = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        QList<qint64> asked;
        const qint64 id = m_storage->attachmentDao()->nextAttachmentId([&](qint64 candidate) {
            asked.append(candidate);
            // True accepts the candidate; false makes the counter offer the next one.
            return candidate >= c.free;
        });
        finishTurn();
        EXPECT_EQ(id, c.free);
        EXPECT_EQ(asked.size(), c.free - c.first + 1);
        EXPECT_EQ(asked.value(0), c.first);
        // The expected total grows by one for each case, however many candidates were refused.
        EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM COUNTER_WRITES")), ++writes);
        EXPECT_EQ(queryInt(QStringLiteral("SELECT NEXT_ENTITY_ID FROM ID_COUNTER WHERE ENTITY_TYPE = 5")), c.free + 1);
    }
    EXPECT_EQ(m_storage->attachmentDao()->nextAttachmentId(), 7001);
    finishTurn();
}

using StorageImplTransactionTest = StorageFixture;

TEST_F(StorageImplTransactionTest, WritesOfOneTurnShareOneTransactionAndReadsOpenNone)
{
    auto *automator = m_storage->statementCache()->transactionAutomator();
    m_storage->userDao()->selectAllUsers();
    EXPECT_FALSE(automator->isTransactionOpen());

    insertUser(QStringLiteral("anna"));
    EXPECT_TRUE(automator->isTransactionOpen());
    insertUser(QStringLiteral("bert"));
    // Not visible to another connection before the turn ends.
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM USER")), 0);
    finishTurn();
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM USER")), 2);

    insertRoom();
    EXPECT_TRUE(automator->isTransactionOpen());
    finishTurn();
}

TEST_F(StorageImplTransactionTest, OnlyUpperCaseSelectWithABlankCountsAsRead)
{
    static const char kLowerCase[] = "select 1";
    static const char kLeadingBlank[] = " SELECT 1";
    static const char kUpperCase[] = "SELECT 1";
    auto *cache = m_storage->statementCache();
    // Asking the cache for a statement is enough to open the transaction when it counts as a
    // write; none of these statements is ever stepped.
    cache->statement(kUpperCase);
    EXPECT_FALSE(cache->transactionAutomator()->isTransactionOpen());
    for (const char *sql : {kLowerCase, kLeadingBlank}) {
        cache->statement(sql);
        EXPECT_TRUE(cache->transactionAutomator()->isTransactionOpen()) << sql;
        // Ends the transaction, so that the next text has to open one of its own.
        finishTurn();
    }
    EXPECT_EQ(cache->statement(kUpperCase), cache->statement(kUpperCase));
}

TEST_F(StorageImplTransactionTest, ClosingTheStorageCommitsTheOpenTransaction)
{
    insertUser(QStringLiteral("anna"));
    // The event loop has not run since the insert, so only closing can have committed the row.
    close();
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM USER")), 1);
}

TEST_F(StorageImplTransactionTest, FailedCommitRollsBackTellsAndLaterWritesWork)
{
    insertUser(QStringLiteral("anna"));
    finishTurn();
    QSignalSpy rolledBack(m_storage, &Storage::transactionRolledBack);

    // The room is written first because it opens the transaction: SQLite switches
    // defer_foreign_keys off again at every COMMIT or ROLLBACK, so the setting has to be made
    // inside the transaction it is meant for.
    const Room room = insertRoom();
    // A deferred foreign key fails only at COMMIT.
    execDirect("PRAGMA defer_foreign_keys = ON");
    // No user 999 exists, and with the check deferred the insert itself succeeds.
    addMember(999, room.roomId());
    finishTurn();

    EXPECT_EQ(rolledBack.count(), 1);
    // Read on the storage's own connection, where a transaction left open would still show the
    // room; the count after it looks at the file.
    EXPECT_TRUE(m_storage->roomDao()->selectRoomByRoomId(room.roomId()).isNull());
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM ROOM")), 0);

    const Room later = insertRoom(QStringLiteral("later"));
    finishTurn();
    EXPECT_EQ(rolledBack.count(), 1);
    EXPECT_EQ(query(QStringLiteral("SELECT ROOM_NAME FROM ROOM")), QStringList({"later"}));
    // anna was committed in an earlier turn, so the rollback does not reach her.
    EXPECT_EQ(m_storage->userDao()->selectAllUsers().size(), 1);
    EXPECT_FALSE(m_storage->roomDao()->selectRoomByRoomId(later.roomId()).isNull());
}

// What the server says after a write waits for the commit of the write's transaction: it goes when the commit
// succeeds, in its failure form when the commit fails, and at once when a failed request rolls the writes back.
TEST_F(StorageImplTransactionTest, OutputWaitsForTheCommitOfTheWritesBeforeIt)
{
    QStringList said;
    const auto say = [&said](const QString &what) {
        // The text is captured by value because the callbacks may run after say() has returned;
        // the list is captured by reference and outlives them.
        CommitGate::afterCommit([&said, what] { said.append(what); },
                                [&said, what] { said.append(QStringLiteral("failed ") + what); });
    };
    say(QStringLiteral("read"));
    EXPECT_EQ(said, QStringList({"read"})) << "nothing is held while nothing is written";

    insertUser(QStringLiteral("anna"));
    say(QStringLiteral("anna"));
    // Still only the first entry: the transaction of the insert is open, so the new output is
    // held.
    EXPECT_EQ(said.size(), 1);
    finishTurn();
    EXPECT_EQ(said, QStringList({"read", "anna"}));

    SCOPED_TRACE("a commit that fails");
    said.clear();
    const Room room = insertRoom();
    execDirect("PRAGMA defer_foreign_keys = ON");
    addMember(999, room.roomId());
    say(QStringLiteral("room"));
    finishTurn();
    EXPECT_EQ(said, QStringList({"failed room"}));

    SCOPED_TRACE("a request that fails half way rolls the turn back at once");
    said.clear();
    QSignalSpy rolledBack(m_storage, &Storage::transactionRolledBack);
    insertUser(QStringLiteral("bert"));
    say(QStringLiteral("bert"));
    // No turn of the event loop follows before the checks, so the failure callback and the signal
    // have to come from this call itself.
    CommitGate::rollBack();
    EXPECT_EQ(said, QStringList({"failed bert"}));
    EXPECT_EQ(rolledBack.count(), 1);
    EXPECT_FALSE(CommitGate::isHolding());
    EXPECT_EQ(query(QStringLiteral("SELECT USER_NAME FROM USER")), QStringList({"anna"}));
    // A write after the rollback has to start a transaction of its own; carl is stored and bert
    // does not come back with him.
    insertUser(QStringLiteral("carl"));
    finishTurn();
    EXPECT_EQ(query(QStringLiteral("SELECT USER_NAME FROM USER ORDER BY USER_NAME")), QStringList({"anna", "carl"}));
}

// A write of several statements that fails half way leaves none of them, and the turn's other writes stay.
TEST_F(StorageImplTransactionTest, FailedMultiStatementWriteLeavesNothingOfItself)
{
    // A table whose name cannot stand unquoted in a trigger statement makes the snapshot's triggers fail
    // after the snapshot row and the first triggers were written.
    execDirect("CREATE TABLE \"ZZ-ODD\" (X INTEGER)");
    // This write opens the turn's transaction before the failing one, which shows that only the
    // failing write is undone and not the whole turn.
    insertUser(QStringLiteral("anna"));
    LocalDataItemDao *dao = m_storage->localDataItemDao();
    const qint64 id = dao->nextLocalDataItemId();
    EXPECT_THROW(dao->insertOrReplaceLocalDataItem(LocalDataItem(id, LocalDataItemDataType::StorageCache, "snapshot")),
                 DataLayerException);
    // Checked before the turn ends, on the connection that made the write: its row is already gone
    // while the transaction goes on.
    EXPECT_TRUE(dao->selectLocalDataItemByLocalDataItemId(id).isNull());
    finishTurn();
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'")), 0);
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM LOCAL_DATA_ITEM")), 0);
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM USER")), 1);
    // The next write works and nests no stale savepoint.
    dao->insertOrReplaceLocalDataItem(LocalDataItem(id, LocalDataItemDataType::TextMessagesReadTimestamps, "x"));
    finishTurn();
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM LOCAL_DATA_ITEM")), 1);
}

} // namespace

namespace {

using StorageImplLogTest = StorageFixture;

// A new QFileInfo for each call, since one object may keep the size it read first; the log test
// polls a growing file. A missing file gives 0.
qint64 fileSize(const QString &path)
{
    return QFileInfo(path).size();
}

} // namespace

// A commit only appends to the log: the file grows when the checkpoint thread copies the log into it, with no
// commit and no turn of the caller's in between.
TEST_F(StorageImplLogTest, CommitsAppendToTheLogAndTheCheckpointThreadCopiesItIntoTheFile)
{
    // WAL mode is recorded in the database file, so a separate connection reports it too.
    EXPECT_EQ(query(QStringLiteral("PRAGMA journal_mode")), QStringList {QStringLiteral("wal")});
    const Room room = insertRoom();
    const User user = insertUser(QStringLiteral("anna"));
    finishTurn();
    const qint64 fileBefore = fileSize(databasePath());
    // Past the log's checkpoint mark: 1,200 messages of about a page each, a turn of their own every hundred.
    const QString text(3000, QLatin1Char('t'));
    for (int i = 0; i < 1200; ++i) {
        insertTextMessage(user.userId(), room.roomId(), 0, 1000 + i, text);
        // Commits after i = 99, 199 and so on up to 1199: twelve turns, with nothing left open at
        // the end.
        if (i % 100 == 99)
            finishTurn();
    }
    // Two texts of 3000 bytes do not fit one page of 4096 bytes, so 1,200 messages take about 4.9
    // million bytes, more than the 4,194,304 asked for.
    EXPECT_GT(fileSize(databasePath() + QStringLiteral("-wal")), 4 * 1024 * 1024);
    // Each checkpoint run that ends is looked at; the one after the last commit copies all of it.
    const WalCheckpointer *checkpointer = raw()->walCheckpointer();
    const qint64 whole = fileBefore + 4 * 1024 * 1024;
    // The number of finished runs is read before the file size, so a run that ends between the two
    // makes the wait return at once instead of being missed. The loop stops when the file has
    // grown enough or a wait runs into its time limit; the expectation after it tells the two
    // apart.
    for (quint64 seen = checkpointer->finishedRuns();
         fileSize(databasePath()) <= whole && checkpointer->waitForFinishedRuns(seen + 1, waitCeilingMs(20000));
         ++seen) {
    }
    EXPECT_GT(fileSize(databasePath()), whole);
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM TEXT_MESSAGE")), QStringList {QStringLiteral("1200")});
}

// Closing copies the whole log into the file and removes it: the file alone is the database.
TEST_F(StorageImplLogTest, ClosingLeavesTheWholeDatabaseInTheFileAlone)
{
    const Room room = insertRoom();
    const User user = insertUser(QStringLiteral("anna"));
    // No finishTurn() follows, so close() has both to commit these rows and to bring them from the
    // log into the file.
    for (int i = 0; i < 50; ++i)
        insertTextMessage(user.userId(), room.roomId(), 0, 1000 + i);
    close();
    EXPECT_FALSE(QFileInfo::exists(databasePath() + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(databasePath() + QStringLiteral("-shm")));
    const QString copy = m_dir.filePath(QStringLiteral("copy.db"));
    // Only the main file is copied: rows that were still in the log would be missing from the
    // count of 50.
    ASSERT_TRUE(QFile::copy(databasePath(), copy));
    EXPECT_EQ(queryFile(copy, QStringLiteral("SELECT COUNT(*) FROM TEXT_MESSAGE")), QStringList {QStringLiteral("50")});
}

/*
 * Exercises the kit against real database files in temporary directories, from result codes up to
 * cursors. Failures are caught by expectThrow() and then checked by message, where() or SQLite
 * code, so the texts and method names in the kit's exceptions are part of what is fixed here. The
 * fixture gives each of its tests a fresh file with one table t and an open connection; the
 * SQLiteDatabase tests open files of their own. Blocks in braces matter: leaving one destroys its
 * cursors and connections, which rewinds borrowed statements or closes the file.
 */
#include "data_layer_exception.h"
#include "sqlite_database.h"
#include "sqlite_result_code.h"
#include "sqlite_statement.h"
#include "sqlite_statement_cursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <vector>

namespace {

// Runs body and returns the exception it throws; fails the test when it throws nothing.
DataLayerException expectThrow(const std::function<void()> &body)
{
    try {
        body();
    } catch (const DataLayerException &e) {
        return e;
    }
    // Marks the test failed without leaving it, so an empty exception is returned and the caller's
    // own checks still run.
    ADD_FAILURE() << "no DataLayerException";
    return DataLayerException(QString(), QString());
}

QString messageOf(const DataLayerException &e)
{
    return QString::fromUtf8(e.what());
}

class SQLiteKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = std::make_unique<SQLiteDatabase>(path());
        m_db->exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, i INTEGER, b BLOB, s TEXT, f INTEGER);"));
    }

    QString path() const { return m_dir.filePath(QStringLiteral("test.db")); }

    // Declared before m_db and so destroyed after it: the connection closes before its directory
    // is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<SQLiteDatabase> m_db;
};

TEST(SQLiteResultCodeTest, ErrorsAndTheirTexts)
{
    for (const int code : {SQLITE_OK, SQLITE_ROW, SQLITE_DONE}) {
        EXPECT_FALSE(SQLiteResultCode(code).isError());
        EXPECT_TRUE(SQLiteResultCode(code).errorText().isEmpty());
    }
    EXPECT_TRUE(SQLiteResultCode(SQLITE_BUSY).isError());
    EXPECT_EQ(SQLiteResultCode(SQLITE_BUSY).errorText(), QStringLiteral("database is locked"));
    EXPECT_EQ(SQLiteResultCode(SQLITE_CANTOPEN).errorText(), QStringLiteral("unable to open database file"));
    // An extended code, 266, that equals none of the three non-error codes; isError() compares the
    // whole number, without a mask.
    EXPECT_TRUE(SQLiteResultCode(SQLITE_IOERR_READ).isError());
}

// The kinds of failure that a person can mend, told apart by the code (extended codes included), never by the text.
TEST(SQLiteResultCodeTest, KindsOfFailure)
{
    struct Case {
        int code;
        bool notADatabase;
        bool corrupt;
        bool cannotOpenOrWrite;
    };
    // Extended codes stand beside their primaries to show the masking: SQLITE_READONLY_DBMOVED is
    // 1032, and 1032 & 0xff is 8, SQLITE_READONLY. SQLITE_CORRUPT sets two flags, since a damaged
    // database also counts as not a database, while SQLITE_NOTADB sets one.
    const Case cases[] = {
        {SQLITE_NOTADB, true, false, false},         {SQLITE_CORRUPT, true, true, false},
        {SQLITE_CORRUPT_INDEX, true, true, false},   {SQLITE_CANTOPEN, false, false, true},
        {SQLITE_CANTOPEN_ISDIR, false, false, true}, {SQLITE_READONLY, false, false, true},
        {SQLITE_READONLY_DBMOVED, false, false, true}, {SQLITE_PERM, false, false, true},
        {SQLITE_BUSY, false, false, false},          {SQLITE_ERROR, false, false, false},
        {SQLITE_IOERR_READ, false, false, false},    {SQLITE_OK, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(SQLiteResultCode(c.code).isNotADatabase(), c.notADatabase);
        EXPECT_EQ(SQLiteResultCode(c.code).isCorrupt(), c.corrupt);
        EXPECT_EQ(SQLiteResultCode(c.code).isCannotOpenOrWrite(), c.cannotOpenOrWrite);
    }
}

TEST(SQLiteDatabaseTest, OpeningCreatesAnOwnerOnlyFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("new.db"));
    {
        SQLiteDatabase db(file);
        EXPECT_EQ(db.databaseFilePath(), file);
        db.exec(QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE x (a); INSERT INTO x VALUES (1);"));
        EXPECT_TRUE(QFileInfo::exists(file));
        // Qt reports the owner's rights twice, as Owner and as User, the current user. Comparing
        // the whole 16-bit mask also proves that group and others have no rights.
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
        EXPECT_EQ(QFileInfo(file).permissions() & 0xFFFF, ownerOnly);
        // Looked at while the connection is open, since closing the last one deletes the log.
        EXPECT_EQ(QFileInfo(file + QStringLiteral("-wal")).permissions() & 0xFFFF, ownerOnly);
    }
    // An existing file keeps what it holds.
    SQLiteDatabase again(file);
    SQLiteStatementCursor cursor(QStringLiteral("SELECT a FROM x"), &again);
    ASSERT_TRUE(cursor.nextRow());
    EXPECT_EQ(cursor.readNextInt(), 1);
}

// The commit hook hears each commit with the log's length; a checkpoint of another connection copies what the log
// holds, and a connection that keeps the log on close leaves it beside the file for the next one.
TEST(SQLiteDatabaseTest, TheLogIsHeardAtEachCommitCopiedByACheckpointAndKeptOnRequest)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.db"));
    // Outlives the writer, whose commit hook holds a pointer to it.
    std::vector<int> heard;
    {
        SQLiteDatabase writer(file);
        // Runs before the hook is set, so these commits are not in heard.
        writer.exec(QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE x (a)"));
        writer.setCommitHook([](void *context, int frames) { static_cast<std::vector<int> *>(context)->push_back(frames); },
                             &heard);
        // Each exec() is a commit of its own and adds frames to the log. Nothing checkpoints in
        // between, so the lengths rise strictly.
        for (int i = 0; i < 3; ++i)
            writer.exec(QStringLiteral("INSERT INTO x VALUES (randomblob(10000))"));
        ASSERT_EQ(heard.size(), 3u);
        EXPECT_LT(heard[0], heard[1]);
        EXPECT_LT(heard[1], heard[2]);

        SQLiteDatabase checkpointer(file);
        // A connection learns that the file keeps a log at its first read.
        checkpointer.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        const SQLiteDatabase::CheckpointResult copied = checkpointer.checkpoint(SQLiteDatabase::CheckpointMode::Passive);
        EXPECT_FALSE(copied.busy);
        // No reader or writer is active, so even a passive checkpoint copies the whole log, up to
        // the length heard at the last commit.
        EXPECT_EQ(copied.logFrames, heard[2]);
        EXPECT_EQ(copied.checkpointedFrames, copied.logFrames);

        writer.setCommitHook(nullptr, nullptr);
        // Committed after the checkpoint, so this row is in the log but not in the database file.
        writer.exec(QStringLiteral("INSERT INTO x VALUES (1)"));
        EXPECT_EQ(heard.size(), 3u);
        // The checkpointer closes first; the writer, the last, keeps the log.
        writer.keepLogOnClose();
    }
    EXPECT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 0);
    SQLiteDatabase again(file);
    SQLiteStatementCursor cursor(QStringLiteral("SELECT COUNT(*) FROM x"), &again);
    ASSERT_TRUE(cursor.nextRow());
    // Three blobs and the row written after the checkpoint; a count of 4 shows that the kept log
    // was read.
    EXPECT_EQ(cursor.readNextInt(), 4);
}

TEST(SQLiteDatabaseTest, OpeningInAMissingDirectoryThrows)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("no/such/dir/x.db"));
    const DataLayerException e = expectThrow([&] { SQLiteDatabase db(file); });
    EXPECT_EQ(messageOf(e), QStringLiteral("unable to open database file; ") + file);
    EXPECT_EQ(e.resultCode() & 0xff, SQLITE_CANTOPEN);
    EXPECT_TRUE(e.where().startsWith(QStringLiteral("SQLiteDatabase::SQLiteDatabase:")));
}

TEST(SQLiteDatabaseTest, OpeningSomethingThatIsNoDatabaseFailsOnFirstUse)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("junk.db"));
    QFile junk(file);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'j'));
    junk.close();

    // Succeeds, because SQLite reads the file's header at first use, not on opening.
    SQLiteDatabase db(file);
    const DataLayerException e = expectThrow([&] { db.exec(QStringLiteral("SELECT * FROM sqlite_master;")); });
    EXPECT_EQ(messageOf(e), QStringLiteral("file is not a database; SELECT * FROM sqlite_master;"));
    EXPECT_EQ(e.resultCode(), SQLITE_NOTADB);
}

TEST_F(SQLiteKitTest, ExecAndPrepareErrorsNameTheStatement)
{
    // t exists from SetUp, so creating it again fails while the text is compiled. The message
    // pairs SQLite's generic text with the SQL.
    const DataLayerException execError = expectThrow([&] { m_db->exec(QStringLiteral("CREATE TABLE t (x);")); });
    EXPECT_EQ(messageOf(execError), QStringLiteral("SQL logic error; CREATE TABLE t (x);"));
    EXPECT_TRUE(execError.where().startsWith(QStringLiteral("SQLiteDatabase::exec:")));
    EXPECT_EQ(execError.resultCode(), SQLITE_ERROR);

    const DataLayerException prepareError = expectThrow([&] { SQLiteStatement s(QStringLiteral("SELEC 1"), m_db.get()); });
    EXPECT_EQ(messageOf(prepareError), QStringLiteral("SQL logic error; SELEC 1"));
    EXPECT_TRUE(prepareError.where().startsWith(QStringLiteral("SQLiteDatabase::prepareStmt:")));

    // SQLite compiles a text without a statement to a null pointer and reports success, so
    // prepareStmt() has to raise this failure itself, with result code 0.
    for (const QString &sql : {QString(), QStringLiteral("  -- only a comment")}) {
        const DataLayerException e = expectThrow([&] { SQLiteStatement s(sql, m_db.get()); });
        EXPECT_EQ(messageOf(e), QStringLiteral("sqlStatement == nullptr; ") + sql);
        EXPECT_EQ(e.resultCode(), 0); // the layer's own failure
    }
}

TEST_F(SQLiteKitTest, ValuesRoundTripThroughCursors)
{
    QByteArray binary;
    // Covers each byte value, zero included, to show that blobs are neither cut at a zero nor
    // converted.
    for (int i = 0; i < 256; ++i)
        binary.append(static_cast<char>(i));
    // Holds characters of two, three and four UTF-8 bytes; the last takes two QChars.
    const QString text = QStringLiteral("Grüße, 世界 \U0001F600");

    {
        SQLiteStatementCursor insert(QStringLiteral("INSERT INTO t (id, i, b, s, f) VALUES (?, ?, ?, ?, ?)"), m_db.get());
        // 2^53 + 1 is the smallest positive integer a double cannot hold, so a detour through
        // double would change it.
        insert.bindNextInt64(Q_INT64_C(9007199254740993));
        insert.bindNextInt(-7);
        insert.bindNextByteArray(binary);
        insert.bindNextString(text);
        insert.bindNextBool(true);
        insert.exec();
    }
    {
        // Empty values are empty blobs and texts, never NULL.
        SQLiteStatementCursor insert(QStringLiteral("INSERT INTO t (id, i, b, s, f) VALUES (?, ?, ?, ?, ?)"), m_db.get());
        insert.bindNextInt64(2);
        insert.bindNextInt(0);
        insert.bindNextByteArray(QByteArray());
        insert.bindNextString(QString());
        insert.bindNextBool(false);
        insert.exec();
    }
    // Names just the id, leaving the other columns NULL for comparison with the empty values of
    // row 2.
    m_db->exec(QStringLiteral("INSERT INTO t (id) VALUES (3);"));

    // Descending ids give the full row, the NULL row 3 and the empty row 2, in that order.
    // typeof() tells NULL from empty, which the read methods do not.
    SQLiteStatementCursor select(QStringLiteral("SELECT id, i, b, s, f, typeof(b), typeof(s) FROM t ORDER BY id DESC"), m_db.get());
    ASSERT_TRUE(select.nextRow());
    EXPECT_EQ(select.readNextInt64(), Q_INT64_C(9007199254740993));
    EXPECT_EQ(select.readNextInt(), -7);
    EXPECT_EQ(select.readNextByteArray(), binary);
    EXPECT_EQ(select.readNextString(), text);
    EXPECT_TRUE(select.readNextBool());
    EXPECT_EQ(select.readNextString(), QStringLiteral("blob"));
    EXPECT_EQ(select.readNextString(), QStringLiteral("text"));

    // Each row is read from its first column again.
    ASSERT_TRUE(select.nextRow());
    EXPECT_EQ(select.readNextInt64(), 3);
    EXPECT_EQ(select.readNextInt(), 0);
    EXPECT_TRUE(select.readNextByteArray().isEmpty());
    EXPECT_TRUE(select.readNextString().isEmpty());
    EXPECT_FALSE(select.readNextBool());
    EXPECT_EQ(select.readNextString(), QStringLiteral("null"));

    ASSERT_TRUE(select.nextRow());
    EXPECT_EQ(select.readNextInt64(), 2);
    EXPECT_EQ(select.readNextInt(), 0);
    EXPECT_TRUE(select.readNextByteArray().isEmpty());
    EXPECT_TRUE(select.readNextString().isEmpty());
    EXPECT_FALSE(select.readNextBool());
    EXPECT_EQ(select.readNextString(), QStringLiteral("blob"));
    EXPECT_EQ(select.readNextString(), QStringLiteral("text"));

    EXPECT_FALSE(select.nextRow());
}

TEST_F(SQLiteKitTest, StepErrors)
{
    // A statement that gives rows does not finish in one step.
    SQLiteStatement rows(QStringLiteral("SELECT 1"), m_db.get());
    // The step answers SQLITE_ROW, which has no error text, hence the empty message.
    const DataLayerException rowError = expectThrow([&] { rows.exec(); });
    EXPECT_EQ(messageOf(rowError), QString());
    EXPECT_TRUE(rowError.where().startsWith(QStringLiteral("SQLiteStatement::exec:")));

    SQLiteStatementCursor none(QStringLiteral("SELECT id FROM t"), m_db.get());
    EXPECT_FALSE(none.nextRow());

    m_db->exec(QStringLiteral("INSERT INTO t (id) VALUES (1);"));
    SQLiteStatementCursor duplicate(QStringLiteral("INSERT INTO t (id) VALUES (?)"), m_db.get());
    duplicate.bindNextInt64(1);
    const DataLayerException constraint = expectThrow([&] { duplicate.exec(); });
    EXPECT_EQ(messageOf(constraint), QStringLiteral("constraint failed"));

    SQLiteStatement bindTooFar(QStringLiteral("SELECT ?"), m_db.get());
    // The statement has one parameter, so index 2 is out of range; SQLite's text says column even
    // for a parameter.
    const DataLayerException range = expectThrow([&] { bindTooFar.bind(2, qint32(1)); });
    EXPECT_EQ(messageOf(range), QStringLiteral("column index out of range"));
    EXPECT_TRUE(range.where().startsWith(QStringLiteral("SQLiteStatement::bind:")));
}

TEST_F(SQLiteKitTest, BorrowedStatementIsRewoundForTheNextCursor)
{
    m_db->exec(QStringLiteral("INSERT INTO t (id, i) VALUES (1, 10), (2, 20), (3, 30);"));
    SQLiteStatement statement(QStringLiteral("SELECT i FROM t WHERE id >= ? ORDER BY id"), m_db.get());
    {
        SQLiteStatementCursor cursor(&statement);
        cursor.bindNextInt64(2);
        ASSERT_TRUE(cursor.nextRow());
        // Row 3 is left unread: the cursor's destructor has to rewind a statement in mid-query.
        EXPECT_EQ(cursor.readNextInt(), 20);
    }
    {
        // The binding of the previous cursor stays, and reading starts from the first row again.
        SQLiteStatementCursor cursor(&statement);
        ASSERT_TRUE(cursor.nextRow());
        EXPECT_EQ(cursor.readNextInt(), 20);
        ASSERT_TRUE(cursor.nextRow());
        EXPECT_EQ(cursor.readNextInt(), 30);
        EXPECT_FALSE(cursor.nextRow());
    }
    {
        SQLiteStatementCursor cursor(&statement);
        // Binding works because the cursor before rewound the statement; without that SQLite would
        // refuse it. With id >= 1 the three rows count.
        cursor.bindNextInt64(1);
        int count = 0;
        while (cursor.nextRow())
            ++count;
        EXPECT_EQ(count, 3);
    }

    // A cursor whose step threw is destroyed quietly, and the statement serves again.
    SQLiteStatement insert(QStringLiteral("INSERT INTO t (id) VALUES (?)"), m_db.get());
    // Id 1 is taken, so exec() throws. The cursor is destroyed while that exception is in flight,
    // when an error repeated by the rewind would end the program if it escaped.
    EXPECT_THROW(
        {
            SQLiteStatementCursor cursor(&insert);
            cursor.bindNextInt64(1);
            cursor.exec();
        },
        DataLayerException);
    SQLiteStatementCursor cursor(&insert);
    cursor.bindNextInt64(4);
    EXPECT_NO_THROW(cursor.exec());
}

}  // namespace

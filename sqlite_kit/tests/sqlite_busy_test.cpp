// A database locked by another process: statements wait for the lock, but only as long as the busy
// timeout allows, and then fail with an exception.
#include "data_layer_exception.h"
#include "sqlite_database.h"
#include "sqlite_statement.h"
#include "sqlite_statement_cursor.h"
#include "test_timing.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child process that holds an exclusive lock on the database until it is told to let go (a byte on
// its release pipe) or, with holdMs above 0, until that time has passed.
class LockHolder
{
public:
    LockHolder(const QString &path, int holdMs)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        const QByteArray file = path.toUtf8();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            sqlite3 *db = nullptr;
            if (sqlite3_open(file.constData(), &db) != SQLITE_OK
                || sqlite3_exec(db, "BEGIN EXCLUSIVE; INSERT INTO t VALUES (100);", nullptr, nullptr, nullptr) != SQLITE_OK)
                ::_exit(2);
            const char ok = 'L';
            if (::write(ready[1], &ok, 1) != 1)
                ::_exit(3);
            if (holdMs > 0) {
                ::usleep(static_cast<useconds_t>(holdMs) * 1000);
            } else {
                char command = 0;
                (void)::read(release[0], &command, 1);
            }
            sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        if (holdMs > 0)
            ::close(release[1]);  // the child lets go by itself
        else
            m_releaseFd = release[1];
        char answer = 0;
        m_locked = ::read(ready[0], &answer, 1) == 1 && answer == 'L';
        ::close(ready[0]);
    }

    ~LockHolder() { finish(); }

    bool isLocked() const { return m_locked; }

    int finish()
    {
        if (m_pid <= 0)
            return -1;
        if (m_releaseFd >= 0) {
            const char command = 'R';
            (void)::write(m_releaseFd, &command, 1);
            ::close(m_releaseFd);
            m_releaseFd = -1;
        }
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_releaseFd = -1;
    bool m_locked = false;
};

class SQLiteBusyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SQLiteDatabase db(path());
        db.exec(QStringLiteral("CREATE TABLE t (a INTEGER);"));
    }

    QString path() const { return m_dir.filePath(QStringLiteral("busy.db")); }

    QTemporaryDir m_dir;
};

TEST_F(SQLiteBusyTest, ExpiredBusyTimeoutThrows)
{
    SQLiteDatabase db(path(), 100);
    SQLiteStatement prepared(QStringLiteral("INSERT INTO t VALUES (?)"), &db);
    LockHolder holder(path(), 0);
    ASSERT_TRUE(holder.isLocked());

    try {
        SQLiteStatementCursor insert(&prepared);
        insert.bindNextInt(1);
        insert.exec();
        FAIL() << "a locked database was written";
    } catch (const DataLayerException &e) {
        EXPECT_STREQ(e.what(), "database is locked");
        EXPECT_TRUE(e.where().startsWith(QStringLiteral("SQLiteStatement::exec:")));
    }
    // An exclusive lock keeps readers out as well.
    try {
        SQLiteStatementCursor select(QStringLiteral("SELECT a FROM t"), &db);
        select.nextRow();
        FAIL() << "a locked database was read";
    } catch (const DataLayerException &e) {
        EXPECT_STREQ(e.what(), "database is locked");
        EXPECT_TRUE(e.where().startsWith(QStringLiteral("SQLiteStatement::nextRow:")));
    }

    // Once the lock is gone the same connection works again.
    EXPECT_EQ(holder.finish(), 0);
    SQLiteStatementCursor insert(QStringLiteral("INSERT INTO t VALUES (1)"), &db);
    EXPECT_NO_THROW(insert.exec());
    SQLiteStatementCursor count(QStringLiteral("SELECT count(*) FROM t"), &db);
    ASSERT_TRUE(count.nextRow());
    EXPECT_EQ(count.readNextInt(), 2);
}

TEST_F(SQLiteBusyTest, ALockReleasedWithinTheTimeoutIsWaitedFor)
{
    // The holder must get round to letting go within the timeout, however busy the machine.
    SQLiteDatabase db(path(), waitCeilingMs(SQLiteDatabase::kDefaultBusyTimeoutMs));
    LockHolder holder(path(), 150);
    ASSERT_TRUE(holder.isLocked());

    SQLiteStatementCursor insert(QStringLiteral("INSERT INTO t VALUES (2)"), &db);
    EXPECT_NO_THROW(insert.exec());
    EXPECT_EQ(holder.finish(), 0);

    SQLiteStatementCursor sum(QStringLiteral("SELECT sum(a) FROM t"), &db);
    ASSERT_TRUE(sum.nextRow());
    EXPECT_EQ(sum.readNextInt(), 102);
}

}  // namespace

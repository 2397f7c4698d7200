// A damaged database file as the kit meets it: the quick check lists the damage, and each failure that says the file
// is damaged reaches the damage hook before it is thrown; other failures, and a kit without a hook, only throw.
#include "data_layer_exception.h"
#include "sqlite_damage_hook.h"
#include "sqlite_database.h"
#include "sqlite_statement_cursor.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <memory>

namespace {

struct HookCall {
    QString databaseFilePath;
    QString where;
    qint32 resultCode = 0;
};

// Global because the hook is a plain function without a context argument; SetUp empties it for
// each test.
QList<HookCall> g_hookCalls;

void recordHookCall(const QString &databaseFilePath, const DataLayerException &failure)
{
    g_hookCalls.append({databaseFilePath, failure.where(), failure.resultCode()});
}

class SQLiteDamageTest : public ::testing::Test
{
protected:
    static constexpr int kPageSize = 4096;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        g_hookCalls.clear();
        SQLiteDatabase db(path());
        // The page size has to be set before the first table is written; damageLeaf() counts its
        // offset in pages of this size.
        db.exec(QStringLiteral("PRAGMA page_size = %1; CREATE TABLE t (id INTEGER PRIMARY KEY, s TEXT);").arg(kPageSize));
        // Each row holds 500 characters, so eight fit a 4096-byte page and 200 rows fill about 25
        // leaves.
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                               "INSERT INTO t SELECT i, printf('%.500c', 'x') FROM n;"));
        SQLiteStatementCursor leaf(
            QStringLiteral("SELECT pageno FROM dbstat WHERE name = 't' AND pagetype = 'leaf' ORDER BY pageno"), &db);
        // A leaf in the middle of the table: the first and the last rows stay readable.
        int leaves = 0;
        // Stops at the sixth leaf without reading it, so the fifth one's page number stays and
        // leaves ends at 6. With five or fewer the assertion below fails.
        while (leaf.nextRow() && ++leaves <= 5)
            m_damagedPage = leaf.readNextInt();
        ASSERT_GT(leaves, 5);
    }

    // The hook is process-wide; left installed, it would go on recording for tests that follow.
    void TearDown() override { SQLiteDamageHook::install(nullptr); }

    QString path() const { return m_dir.filePath(QStringLiteral("damaged.db")); }

    // A page's worth of bytes that are no b-tree page over the leaf, as a failing disk or a stray write leaves them.
    void damageLeaf() const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Pages are numbered from 1, so page 7, say, starts at byte 6 * 4096 = 24576.
        ASSERT_TRUE(file.seek(qint64(m_damagedPage - 1) * kPageSize));
        ASSERT_EQ(file.write(QByteArray(kPageSize, char(0xa5))), kPageSize);
    }

    QTemporaryDir m_dir;
    int m_damagedPage = 0;
};

TEST_F(SQLiteDamageTest, TheQuickCheckNamesTheDamagedPage)
{
    // An empty result before the damage ties the later findings to the damaged page. The temporary
    // connection closes at the end of the statement, so the next one reads the file afresh.
    EXPECT_EQ(SQLiteDatabase(path()).quickCheck(), QStringList());
    damageLeaf();
    const QStringList problems = SQLiteDatabase(path()).quickCheck();
    ASSERT_FALSE(problems.isEmpty());
    EXPECT_TRUE(problems.join(QLatin1Char('\n')).contains(QStringLiteral("Page %1:").arg(m_damagedPage)))
        << problems.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SQLiteDamageTest, OnlyDamageReachesTheHookAndEveryFailureIsStillThrown)
{
    damageLeaf();
    const QString junkPath = m_dir.filePath(QStringLiteral("junk.db"));
    {
        QFile junk(junkPath);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        // A page of text without SQLite's file header, which the first statement run on it reports
        // as SQLITE_NOTADB.
        junk.write(QByteArray(kPageSize, 'j'));
    }
    struct Case {
        const char *name;
        QString databaseFilePath;
        std::function<void(SQLiteDatabase &)> run;
        qint32 primaryCode;
        bool isDamage;
    };
    // The damage cases fail on different paths: stepping, exec() and preparing. The constraint
    // case fails on id 1, whose leaf is intact, and so must not reach the hook.
    const QList<Case> cases = {
        {"a statement steps onto the damaged page", path(),
         [](SQLiteDatabase &db) {
             SQLiteStatementCursor all(QStringLiteral("SELECT s FROM t ORDER BY id"), &db);
             while (all.nextRow()) {
             }
         },
         SQLITE_CORRUPT, true},
        {"an executed text meets it", path(),
         [](SQLiteDatabase &db) { db.exec(QStringLiteral("UPDATE t SET s = 'y';")); }, SQLITE_CORRUPT, true},
        {"a file that is no database", junkPath,
         [](SQLiteDatabase &db) { SQLiteStatementCursor(QStringLiteral("SELECT 1 FROM t"), &db); }, SQLITE_NOTADB, true},
        {"a broken constraint", path(),
         [](SQLiteDatabase &db) { db.exec(QStringLiteral("INSERT INTO t (id) VALUES (1);")); }, SQLITE_CONSTRAINT,
         false},
    };
    for (const bool hookInstalled : {true, false}) {
        SQLiteDamageHook::install(hookInstalled ? &recordHookCall : nullptr);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (hookInstalled ? ", hook installed" : ", no hook"));
            g_hookCalls.clear();
            // Opened outside the try block: even the junk file opens, and the failure has to come
            // from the case's own statement.
            SQLiteDatabase db(c.databaseFilePath);
            std::unique_ptr<DataLayerException> thrown;
            try {
                c.run(db);
            } catch (const DataLayerException &e) {
                // Copied because the caught object ends with the handler; a null pointer
                // afterwards means that nothing was thrown.
                thrown = std::make_unique<DataLayerException>(e);
            }
            ASSERT_TRUE(thrown);
            // The low byte alone is compared, as SQLite may report an extended code.
            EXPECT_EQ(thrown->resultCode() & 0xff, c.primaryCode) << thrown->toString().toStdString();
            if (!hookInstalled || !c.isDamage) {
                EXPECT_TRUE(g_hookCalls.isEmpty());
                continue;
            }
            // Told once, with the file and the failure about to be thrown.
            ASSERT_EQ(g_hookCalls.size(), 1);
            EXPECT_EQ(g_hookCalls.first().databaseFilePath, c.databaseFilePath);
            EXPECT_EQ(g_hookCalls.first().where, thrown->where());
            // The whole code is compared here, extended bits included.
            EXPECT_EQ(g_hookCalls.first().resultCode, thrown->resultCode());
        }
    }
}

} // namespace

/*
 * Times two paths through the SQLite wrapper on a database file: inserting 100 rows per
 * transaction, and reading a page of 100 rows. Each benchmark builds its own database, prepares
 * its statement once before the timed loop and opens a new cursor on it for each execution. Values
 * are bound and columns read strictly left to right, so the calls must follow the order in the SQL
 * text.
 */
#include "sqlite_database.h"
#include "sqlite_statement.h"
#include "sqlite_statement_cursor.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Fixture
{
    Fixture()
        : database(dir.filePath(QStringLiteral("bench.db")))
    {
        database.exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                     "CREATE TABLE m (id INTEGER PRIMARY KEY, room INTEGER, text TEXT, props BLOB);"));
    }

    // Declared before database because the constructor takes the path from it; destroyed after it,
    // so the file is closed before its directory is removed.
    QTemporaryDir dir;
    SQLiteDatabase database;
};

// Rows written in one transaction through one borrowed, persistently prepared statement.
void BM_InsertRows(benchmark::State &state)
{
    Fixture fixture;
    SQLiteStatement insert(QStringLiteral("INSERT INTO m (id, room, text, props) VALUES (?, ?, ?, ?)"), &fixture.database);
    const QString text = QStringLiteral("A message of ordinary length, with a few words in it.");
    const QByteArray props(64, '\x11');
    // Lives outside the timed loop: the ids must keep rising from batch to batch, or the primary
    // key would reject the rows.
    qint64 id = 0;
    for (auto _ : state) {
        fixture.database.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < 100; ++i) {
            SQLiteStatementCursor cursor(&insert);
            cursor.bindNextInt64(++id);
            cursor.bindNextInt64(id % 10);
            cursor.bindNextString(text);
            cursor.bindNextByteArray(props);
            cursor.exec();
        }
        fixture.database.exec(QStringLiteral("COMMIT"));
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_InsertRows);

// A page of rows read column by column.
void BM_ReadPage(benchmark::State &state)
{
    Fixture fixture;
    {
        fixture.database.exec(QStringLiteral("BEGIN"));
        SQLiteStatement insert(QStringLiteral("INSERT INTO m (id, room, text, props) VALUES (?, 1, 'some text', x'0102')"),
                               &fixture.database);
        for (qint64 id = 1; id <= 1000; ++id) {
            SQLiteStatementCursor cursor(&insert);
            cursor.bindNextInt64(id);
            cursor.exec();
        }
        fixture.database.exec(QStringLiteral("COMMIT"));
    }
    // Rows come in primary key order and all are in room 1, so the scan can stop after ids 1 to
    // 100 without sorting.
    SQLiteStatement select(QStringLiteral("SELECT id, room, text, props FROM m WHERE room = ? ORDER BY id LIMIT 100"),
                           &fixture.database);
    for (auto _ : state) {
        SQLiteStatementCursor cursor(&select);
        cursor.bindNextInt64(1);
        while (cursor.nextRow()) {
            benchmark::DoNotOptimize(cursor.readNextInt64());
            benchmark::DoNotOptimize(cursor.readNextInt64());
            benchmark::DoNotOptimize(cursor.readNextString());
            benchmark::DoNotOptimize(cursor.readNextByteArray());
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ReadPage);

}  // namespace

BENCHMARK_MAIN();

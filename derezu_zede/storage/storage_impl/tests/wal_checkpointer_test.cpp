#include "impl/wal_checkpointer.h"

#include "sqlite_database.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include "test_timing.h"

using storage_impl::WalCheckpointer;

namespace {

// A writer that commits a page at a time, with no pause, on a file in write-ahead mode.
struct Writer {
    explicit Writer(const QString &path)
        : database(path)
    {
        database.exec(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; CREATE TABLE t (v BLOB)"));
    }
    void commitPages(int count)
    {
        for (int i = 0; i < count; ++i) {
            database.exec(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO t VALUES (randomblob(3000)); COMMIT"));
        }
    }
    SQLiteDatabase database;
};

// Marks that a test's writer passes in a few hundred commits.
WalCheckpointer::Marks smallMarks()
{
    WalCheckpointer::Marks marks;
    marks.checkpointFrames = 50;
    marks.restartFrames = 400;
    marks.heldFramesMost = 20;
    return marks;
}

} // namespace

// A writer that never pauses never lets the log start again by itself: past the mark the checkpointer holds it once
// for the last pages, and the log starts again from its beginning, however long the writer goes on.
TEST(WalCheckpointerTest, ALogThatAWriterKeepsLongIsStartedAgainAtItsMark)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Writer writer(dir.filePath(QStringLiteral("t.db")));
    const WalCheckpointer::Marks marks = smallMarks();
    WalCheckpointer checkpointer(&writer.database, marks);
    // Until a few restarts have happened, within a bound on the writes.
    for (int round = 0; round < 400 && checkpointer.figures().restarts < 3; ++round)
        writer.commitPages(50);
    const WalCheckpointer::Figures figures = checkpointer.figures();
    EXPECT_GE(figures.restarts, 3u) << figures.commits << " commits, " << figures.checkpoints << " checkpoints";
    // The log passes its mark only by what was written while the checkpoints caught up.
    EXPECT_LT(figures.longestLog, 20 * marks.restartFrames);
    EXPECT_GT(figures.checkpoints, figures.restarts);
}

// A reader that keeps one transaction open (a backup's VACUUM INTO, say) holds the copies back. Past the restart mark
// the writer's commits go on without waiting for that reader, at every wake-up of the checkpointer; once it leaves,
// the checkpoints catch up and the log starts again.
TEST(WalCheckpointerTest, AReaderThatHoldsTheLogBackDoesNotHoldTheWriter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.db"));
    Writer writer(path);
    const WalCheckpointer::Marks marks = smallMarks();
    WalCheckpointer checkpointer(&writer.database, marks);
    SQLiteDatabase reader(path);
    reader.exec(QStringLiteral("BEGIN; SELECT COUNT(*) FROM t"));

    writer.commitPages(marks.restartFrames + marks.checkpointFrames);
    // A commit takes milliseconds; one held by a restart that waits for the reader takes the checkpoint
    // connection's whole busy time-out (10 s).
    constexpr qint64 kCommitBoundMs = 2000;
    const quint64 runsPastTheMark = checkpointer.finishedRuns();
    qint64 longestCommitMs = 0;
    QElapsedTimer writing;
    writing.start();
    while (checkpointer.finishedRuns() < runsPastTheMark + 3 && writing.elapsed() < waitCeilingMs(20000)) {
        QElapsedTimer commit;
        commit.start();
        writer.commitPages(1);
        longestCommitMs = std::max(longestCommitMs, commit.elapsed());
    }
    EXPECT_GE(checkpointer.finishedRuns(), runsPastTheMark + 3);
    EXPECT_LT(longestCommitMs, kCommitBoundMs);
    EXPECT_EQ(checkpointer.figures().restarts, 0u);
    EXPECT_GE(checkpointer.figures().longestLog, marks.restartFrames);

    reader.exec(QStringLiteral("COMMIT"));
    for (int round = 0; round < 400 && checkpointer.figures().restarts == 0; ++round)
        writer.commitPages(50);
    EXPECT_GE(checkpointer.figures().restarts, 1u);
}

// The log file a held reader let grow is cut back to the restart mark once the log starts again, instead of keeping
// its largest size until the server stops.
TEST(WalCheckpointerTest, ALogFileGrownPastTheMarkIsCutBackWhenTheLogStartsAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.db"));
    Writer writer(path);
    const WalCheckpointer::Marks marks = smallMarks();
    WalCheckpointer checkpointer(&writer.database, marks);
    const qint64 markBytes = 32 + qint64(marks.restartFrames) * (24 + 4096);
    const auto logFileBytes = [&path] { return QFileInfo(path + QStringLiteral("-wal")).size(); };

    SQLiteDatabase reader(path);
    reader.exec(QStringLiteral("BEGIN; SELECT COUNT(*) FROM t"));
    writer.commitPages(3 * marks.restartFrames);
    ASSERT_GT(logFileBytes(), 2 * markBytes);
    reader.exec(QStringLiteral("COMMIT"));

    for (int round = 0; round < 400 && checkpointer.figures().restarts == 0; ++round)
        writer.commitPages(50);
    ASSERT_GE(checkpointer.figures().restarts, 1u);
    // The commit after the restart writes the log from its beginning.
    writer.commitPages(1);
    EXPECT_LE(logFileBytes(), markBytes);
}

// A few pages and then quiet: the checkpoint comes after the idle time, not at a commit.
TEST(WalCheckpointerTest, WhatALogHoldsIsCopiedAfterTheIdleTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.db"));
    Writer writer(path);
    WalCheckpointer::Marks marks;
    marks.idleCheckpointMs = 50;
    WalCheckpointer checkpointer(&writer.database, marks);
    writer.commitPages(5);
    EXPECT_EQ(checkpointer.figures().commits, 5u);
    EXPECT_TRUE(checkpointer.waitForFinishedRuns(1, waitCeilingMs(20000)));
}

#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

// One connection to one SQLite database file. Every failure throws a DataLayerException.
class SQLiteDatabase
{
public:
    // How long a statement waits for a lock that another connection or process holds before it fails.
    static constexpr int kDefaultBusyTimeoutMs = 10000;

    // Opens the file, creating it (readable by its owner only) when it is missing.
    explicit SQLiteDatabase(const QString &databaseFilePath, int busyTimeoutMs = kDefaultBusyTimeoutMs);
    ~SQLiteDatabase();

    SQLiteDatabase(const SQLiteDatabase &) = delete;
    SQLiteDatabase &operator=(const SQLiteDatabase &) = delete;

    const QString &databaseFilePath() const { return m_databaseFilePath; }

    // Runs one or more SQL statements (PRAGMAs, transaction control, schema statements).
    void exec(const QString &sql);

    // A new prepared statement for the first statement of the text; the caller owns it.
    sqlite3_stmt *prepareStmt(const QString &sql);

    // How a checkpoint copies the write-ahead log into the database file (SQLite's modes, by their numbers).
    enum class CheckpointMode { Passive = 0, Full = 1, Restart = 2, Truncate = 3 };
    struct CheckpointResult {
        int logFrames = 0;          // the frames in the log when the checkpoint ended
        int checkpointedFrames = 0; // of those, the frames now in the database file
        bool busy = false;          // a mode that waits for others gave up after the busy time-out
    };
    // Copies what the write-ahead log holds into the database file. Passive copies what it can without waiting
    // for anyone; the others wait, within the busy time-out, for the writer and the readers (see SQLite's
    // sqlite3_wal_checkpoint_v2). Only a failure other than busy throws.
    CheckpointResult checkpoint(CheckpointMode mode);
    // The same with a busy time-out of its own for this one call, in place of the connection's.
    CheckpointResult checkpoint(CheckpointMode mode, int busyTimeoutMs);

    // Called on the committing thread right after each commit of this connection with the frames the write-ahead
    // log then holds; nullptr removes it. It takes the place of SQLite's automatic checkpoints, which would run
    // inside the commit.
    using CommitHook = void (*)(void *context, int logFrames);
    void setCommitHook(CommitHook hook, void *context);

    // The most the write-ahead log file keeps: each time the log starts again from its beginning, this connection's
    // commit that starts it cuts the file back to the given number of frames of the database's page size (PRAGMA
    // journal_size_limit). Without it the file keeps the largest size the log ever reached.
    void limitLogFile(int frames);

    // Closing the last connection of a database in write-ahead mode copies the log into the file and deletes it.
    // A connection that only looks (the start's quick check) turns that off, so that a damaged file and its log
    // are left as they were.
    void keepLogOnClose();

    // SQLite's quick check of the whole file (PRAGMA quick_check): the problems it finds, none for a sound file.
    // A damage that stops the check is its last finding; a file SQLite cannot read as a database at all throws.
    // It reads every page, so its cost grows with the file.
    QStringList quickCheck();

private:
    QString m_databaseFilePath;
    sqlite3 *m_sqliteConnection = nullptr;
    int m_busyTimeoutMs = kDefaultBusyTimeoutMs; // read by the busy handler
    std::unique_ptr<std::pair<CommitHook, void *>> m_commitHook;
};

#include "sqlite_database.h"

#include "data_layer_exception.h"
#include "impl/sqlite_failure.h"
#include "sqlite_result_code.h"
#include "sqlite_statement.h"

#include <QDebug>
#include <QFile>
#include <QScopeGuard>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX
    | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_EXRESCODE;
static_assert(kOpenFlags == 0x2050006);

// SQLite would create a missing database file with the usual 0644; the database holds the whole messaging
// space, so it is created here first, empty and readable by its owner only. SQLite gives its journal and
// WAL files the permissions of the database file. Returns true when this call created the file.
bool createOwnerOnlyFile(const QByteArray &path)
{
    if (path.isEmpty() || path == ":memory:")
        return false;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;  // exists already, or cannot be created: the open below reports the latter
    ::close(fd);
    return true;
}

// SQLite's own busy wait sleeps 1, 2, 5, 10 ms and longer between its tries, so a lock held for 3 ms costs the
// waiter 8. The steps here start at 50 microseconds and grow to 1 ms: a lock held for a moment (a checkpoint that
// holds the writer for its last pages) costs about that moment. Returns 0 to give up once the steps add up to the
// time-out.
int waitForLock(void *timeoutMs, int tries)
{
    static constexpr int kStepsUs[] = {50, 100, 200, 400, 800};
    static constexpr int kLastStepUs = 1000;
    constexpr int kSteps = int(sizeof kStepsUs / sizeof kStepsUs[0]);
    qint64 waitedUs = 0;
    for (int i = 0; i < std::min(tries, kSteps); ++i)
        waitedUs += kStepsUs[i];
    if (tries > kSteps)
        waitedUs += qint64(tries - kSteps) * kLastStepUs;
    if (waitedUs >= qint64(*static_cast<const int *>(timeoutMs)) * 1000)
        return 0;
    ::usleep(tries < kSteps ? kStepsUs[tries] : kLastStepUs);
    return 1;
}

}  // namespace

SQLiteDatabase::SQLiteDatabase(const QString &databaseFilePath, int busyTimeoutMs)
    : m_databaseFilePath(databaseFilePath)
{
    const QByteArray path = databaseFilePath.toUtf8();
    const bool createdHere = createOwnerOnlyFile(path);

    const SQLiteResultCode openResult(sqlite3_open_v2(path.constData(), &m_sqliteConnection, kOpenFlags, nullptr));
    if (openResult.isError()) {
        // SQLite hands out a connection even when the open fails; it must be released all the same.
        sqlite3_close(m_sqliteConnection);
        m_sqliteConnection = nullptr;
        if (createdHere)
            ::unlink(path.constData());
        throwSQLiteFailure(DataLayerException::at("SQLiteDatabase::SQLiteDatabase", __LINE__,
                                                  openResult.errorText() + QStringLiteral("; ") + databaseFilePath,
                                                  openResult.code()),
                           databaseFilePath);
    }
    if (m_sqliteConnection == nullptr) {
        throw DataLayerException::at("SQLiteDatabase::SQLiteDatabase", __LINE__,
                                     QStringLiteral("m_sqliteConnection == nullptr; ") + databaseFilePath);
    }

    // A lock held by someone else is waited for, but not for ever: a writer that never lets go must
    // surface as an error instead of hanging the server.
    m_busyTimeoutMs = busyTimeoutMs;
    const SQLiteResultCode timeoutResult(sqlite3_busy_handler(m_sqliteConnection, &waitForLock, &m_busyTimeoutMs));
    if (timeoutResult.isError()) {
        sqlite3_close(m_sqliteConnection);
        m_sqliteConnection = nullptr;
        throw DataLayerException::at("SQLiteDatabase::SQLiteDatabase", __LINE__, timeoutResult.errorText(),
                                     timeoutResult.code());
    }
}

SQLiteDatabase::~SQLiteDatabase()
{
    const SQLiteResultCode closeResult(sqlite3_close(m_sqliteConnection));
    if (closeResult.isError())
        qCritical() << closeResult.errorText();
}

void SQLiteDatabase::exec(const QString &sql)
{
    const SQLiteResultCode result(sqlite3_exec(m_sqliteConnection, sql.toUtf8().constData(), nullptr, nullptr, nullptr));
    if (result.isError())
        throwSQLiteFailure(DataLayerException::at("SQLiteDatabase::exec", __LINE__,
                                                  result.errorText() + QStringLiteral("; ") + sql, result.code()),
                           m_databaseFilePath);
}

sqlite3_stmt *SQLiteDatabase::prepareStmt(const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *sqlStatement = nullptr;
    const SQLiteResultCode result(sqlite3_prepare_v3(m_sqliteConnection, utf8.constData(), static_cast<int>(utf8.size()),
                                                     SQLITE_PREPARE_PERSISTENT, &sqlStatement, nullptr));
    if (result.isError())
        throwSQLiteFailure(DataLayerException::at("SQLiteDatabase::prepareStmt", __LINE__,
                                                  result.errorText() + QStringLiteral("; ") + sql, result.code()),
                           m_databaseFilePath);
    if (sqlStatement == nullptr)
        throw DataLayerException::at("SQLiteDatabase::prepareStmt", __LINE__,
                                     QStringLiteral("sqlStatement == nullptr; ") + sql);
    return sqlStatement;
}

SQLiteDatabase::CheckpointResult SQLiteDatabase::checkpoint(CheckpointMode mode)
{
    CheckpointResult checkpointed;
    const SQLiteResultCode result(sqlite3_wal_checkpoint_v2(m_sqliteConnection, nullptr, static_cast<int>(mode),
                                                            &checkpointed.logFrames,
                                                            &checkpointed.checkpointedFrames));
    if (result.code() == SQLITE_BUSY) {
        checkpointed.busy = true;
        return checkpointed;
    }
    if (result.isError())
        throwSQLiteFailure(DataLayerException::at("SQLiteDatabase::checkpoint", __LINE__,
                                                  result.errorText() + QStringLiteral("; mode %1").arg(int(mode)),
                                                  result.code()),
                           m_databaseFilePath);
    return checkpointed;
}

SQLiteDatabase::CheckpointResult SQLiteDatabase::checkpoint(CheckpointMode mode, int busyTimeoutMs)
{
    // The busy handler reads the time-out at each of its calls; the connection's own is back after a throw too.
    const auto restore = qScopeGuard([this, saved = m_busyTimeoutMs] { m_busyTimeoutMs = saved; });
    m_busyTimeoutMs = busyTimeoutMs;
    return checkpoint(mode);
}

void SQLiteDatabase::setCommitHook(CommitHook hook, void *context)
{
    // SQLite hands the hook one pointer: the pair is kept with the connection.
    m_commitHook = hook == nullptr ? nullptr : std::make_unique<std::pair<CommitHook, void *>>(hook, context);
    if (!m_commitHook) {
        sqlite3_wal_hook(m_sqliteConnection, nullptr, nullptr);
        return;
    }
    sqlite3_wal_hook(
        m_sqliteConnection,
        [](void *call, sqlite3 *, const char *, int logFrames) {
            const auto *pair = static_cast<std::pair<CommitHook, void *> *>(call);
            pair->first(pair->second, logFrames);
            return SQLITE_OK;
        },
        m_commitHook.get());
}

void SQLiteDatabase::limitLogFile(int frames)
{
    qint64 pageSize = 0;
    {
        SQLiteStatement query(QStringLiteral("PRAGMA page_size"), this);
        if (query.nextRow())
            query.columnInt64(0, &pageSize);
    }
    // The log's header, then a header of its own before each page (SQLite's file format).
    constexpr qint64 LogHeaderBytes = 32;
    constexpr qint64 FrameHeaderBytes = 24;
    const qint64 bytes = LogHeaderBytes + qint64(frames) * (FrameHeaderBytes + pageSize);
    exec(QStringLiteral("PRAGMA journal_size_limit = %1").arg(bytes));
}

void SQLiteDatabase::keepLogOnClose()
{
    sqlite3_db_config(m_sqliteConnection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

QStringList SQLiteDatabase::quickCheck()
{
    SQLiteStatement check(QStringLiteral("PRAGMA quick_check"), this);
    QStringList problems;
    try {
        while (check.nextRow()) {
            QString line;
            check.columnString(0, &line);
            problems.append(line);
        }
    } catch (const DataLayerException &e) {
        // Some damage ends the check itself, after the pages it named: that is one more finding of it.
        if (!SQLiteResultCode(e.resultCode()).isNotADatabase())
            throw;
        problems.append(e.toString());
        return problems;
    }
    // A sound file gives the one row "ok".
    if (problems == QStringList {QStringLiteral("ok")})
        problems.clear();
    return problems;
}

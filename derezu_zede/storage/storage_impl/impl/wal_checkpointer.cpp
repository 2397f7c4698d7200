#include "wal_checkpointer.h"

#include "data_layer_exception.h"
#include "sqlite_database.h"

#include <QDebug>

#include <pthread.h>

namespace storage_impl {

WalCheckpointer::WalCheckpointer(SQLiteDatabase *writer)
    : WalCheckpointer(writer, Marks())
{
}

WalCheckpointer::WalCheckpointer(SQLiteDatabase *writer, const Marks &marks)
    : m_writer(writer)
    , m_marks(marks)
    , m_connection(std::make_unique<SQLiteDatabase>(writer->databaseFilePath()))
{
    // The checkpoint syncs the log before it copies it and the file after: the copy is never ahead of what the log
    // has on the disk, and the log's frames are not reused before the file has them.
    m_connection->exec(QStringLiteral("PRAGMA synchronous = FULL"));
    // A connection learns that the file keeps a log at its first read; until then a checkpoint does nothing.
    m_connection->exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    // A log that a reader let grow past the restart mark (a backup's long read) is cut back to the mark when it
    // starts again, rather than keeping its largest size until the server stops.
    m_writer->limitLogFile(m_marks.restartFrames);
    m_writer->setCommitHook(&WalCheckpointer::onCommit, this);
    m_thread = std::thread([this] { run(); });
}

WalCheckpointer::~WalCheckpointer()
{
    // A commit that comes after this must not reach the object; the writer keeps no automatic checkpoints either,
    // since its owner checkpoints the log itself before it closes the file.
    m_writer->setCommitHook(nullptr, nullptr);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

WalCheckpointer::Figures WalCheckpointer::figures() const
{
    Figures figures;
    figures.commits = m_commits.load(std::memory_order_relaxed);
    figures.checkpoints = m_checkpoints.load(std::memory_order_relaxed);
    figures.restarts = m_restarts.load(std::memory_order_relaxed);
    figures.longestLog = m_longestLog.load(std::memory_order_relaxed);
    return figures;
}

quint64 WalCheckpointer::finishedRuns() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_finishedRuns;
}

bool WalCheckpointer::waitForFinishedRuns(quint64 count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_checkpointed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [this, count] { return m_finishedRuns >= count; });
}

void WalCheckpointer::onCommit(void *self, int logFrames)
{
    // Runs inside every commit, on the committing thread: a few atomic stores, and the lock only when the thread is
    // to be woken.
    auto *checkpointer = static_cast<WalCheckpointer *>(self);
    checkpointer->m_commits.fetch_add(1, std::memory_order_relaxed);
    checkpointer->m_logFrames.store(logFrames, std::memory_order_relaxed);
    if (logFrames > checkpointer->m_longestLog.load(std::memory_order_relaxed))
        checkpointer->m_longestLog.store(logFrames, std::memory_order_relaxed);
    if (logFrames < checkpointer->m_wokenAt)
        checkpointer->m_wokenAt = 0; // the log started again from its beginning
    if (logFrames - checkpointer->m_wokenAt < checkpointer->m_marks.checkpointFrames)
        return;
    checkpointer->m_wokenAt = logFrames;
    {
        const std::lock_guard<std::mutex> lock(checkpointer->m_mutex);
        checkpointer->m_woken = true;
    }
    checkpointer->m_wake.notify_one();
}

void WalCheckpointer::run()
{
    pthread_setname_np(pthread_self(), "db checkpoints");
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait_for(lock, std::chrono::milliseconds(m_marks.idleCheckpointMs), [this] { return m_stopping || m_woken; });
        if (m_stopping)
            return;
        m_woken = false;
        if (m_commits.load(std::memory_order_relaxed) == m_commitsAtCheckpoint)
            continue; // nothing new in the log
        lock.unlock();
        checkpoint();
        lock.lock();
        ++m_finishedRuns;
        m_checkpointed.notify_all();
    }
}

void WalCheckpointer::checkpoint()
{
    m_commitsAtCheckpoint = m_commits.load(std::memory_order_relaxed);
    try {
        const auto passive = [this] {
            m_checkpoints.fetch_add(1, std::memory_order_relaxed);
            return m_connection->checkpoint(SQLiteDatabase::CheckpointMode::Passive);
        };
        const auto logIsLong = [this] { return m_logFrames.load(std::memory_order_relaxed) >= m_marks.restartFrames; };
        // What the copy left in the log: a reader whose snapshot is older than the log's end keeps the copies
        // from going past it.
        const auto framesLeft = [](const SQLiteDatabase::CheckpointResult &copy) {
            return copy.logFrames - copy.checkpointedFrames;
        };
        SQLiteDatabase::CheckpointResult result = passive();
        m_failureLogged = false;
        if (result.busy || !logIsLong())
            return;
        // The writer never paused long enough for the log to start again. Passive copies catch up with what it
        // wrote meanwhile, each a shorter one, until only a few pages are left: the writer is then held for those
        // and one sync of the file, so that its next commit starts the log from its beginning.
        for (int round = 0; round < m_marks.catchUpRounds && logIsLong() && framesLeft(result) > m_marks.heldFramesMost;
             ++round) {
            const int copiedBefore = result.checkpointedFrames;
            result = passive();
            if (result.busy)
                return;
            if (result.checkpointedFrames <= copiedBefore)
                break; // a reader holds the copy back
        }
        // While a reader holds the copy back (a backup's long read, say), the log grows until it leaves: holding
        // the writer for a restart would only make every commit wait for that reader.
        if (!logIsLong() || framesLeft(result) > m_marks.heldFramesMost)
            return;
        // A reader that began since the copy may hold the restart: it waits for readers only a moment, with the
        // writer held meanwhile, and gives up until the next wake-up.
        result = m_connection->checkpoint(SQLiteDatabase::CheckpointMode::Restart, m_marks.restartWaitMs);
        if (!result.busy)
            m_restarts.fetch_add(1, std::memory_order_relaxed);
    } catch (const DataLayerException &e) {
        // A full disk, say: the log keeps what the file could not take, and the next checkpoint tries again. Once
        // in a row is enough for the log file.
        if (!m_failureLogged)
            qWarning().noquote() << "The checkpoint of the database's log failed; it is tried again later:"
                                 << e.toString();
        m_failureLogged = true;
        m_commitsAtCheckpoint = 0;
    }
}

} // namespace storage_impl

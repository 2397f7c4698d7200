#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class SQLiteDatabase;

namespace storage_impl {

// Keeps the database's write-ahead log short without a commit ever waiting for it. A commit only appends its pages
// to the log and syncs the log once; copying the log back into the database file (a checkpoint) happens here, on a
// thread and a connection of its own, in SQLite's passive mode, which waits for nobody and holds nobody up: when the
// log has grown by a number of pages since the last checkpoint, or holds anything new a while after it (Marks).
//
// The log starts again from its beginning when the writer begins a transaction with every frame of it copied. A
// writer that never pauses long enough for that would let it grow for as long as it writes; past a larger mark the
// checkpoint is made in restart mode once passive ones have caught up, which holds the writer for the copy of the
// last few frames and one sync of the file, so that the next commit writes the log from its start. A reader that
// keeps the copies from catching up (a backup's long read transaction) is not waited for: the log grows until it
// leaves, and its file is cut back to the restart mark when the log next starts again.
class WalCheckpointer
{
public:
    struct Marks {
        int checkpointFrames = 1000;   // SQLite's own default for its automatic checkpoints
        int restartFrames = 64 * 1024; // 256 MiB of 4 KiB pages
        int idleCheckpointMs = 2000;
        // Before the writer is held, passive copies catch up until at most this many pages are left, in so many
        // rounds.
        int heldFramesMost = 256;
        int catchUpRounds = 8;
        // How long the restart, which holds the writer, waits for the writer's lock and for readers to leave the
        // log before it gives up until the next wake-up.
        int restartWaitMs = 5;
    };

    struct Figures {
        quint64 commits = 0;
        quint64 checkpoints = 0;
        quint64 restarts = 0;
        int longestLog = 0; // frames
    };

    // writer: the connection whose commits make the log; it must outlive this object, and its automatic
    // checkpoints are off from here on.
    explicit WalCheckpointer(SQLiteDatabase *writer);
    WalCheckpointer(SQLiteDatabase *writer, const Marks &marks);
    // Stops the thread after the checkpoint under way; the writer's automatic checkpoints stay off.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    Figures figures() const;
    // The checkpoint runs finished since the start, and a wait until at least `count` have (false when timeoutMs
    // passes first). For the storage's tests, which have nothing else to wait on.
    quint64 finishedRuns() const;
    bool waitForFinishedRuns(quint64 count, int timeoutMs) const;

private:
    static void onCommit(void *self, int logFrames);
    void run();
    // One checkpoint on the thread's connection; a failure is logged and the next one tries again.
    void checkpoint();

    SQLiteDatabase *m_writer;
    const Marks m_marks;
    std::unique_ptr<SQLiteDatabase> m_connection; // used on the thread only

    // Written by the committing thread.
    std::atomic<int> m_logFrames {0};
    std::atomic<quint64> m_commits {0};
    std::atomic<int> m_longestLog {0};
    // The log's frame count when the thread was last woken for its size, so that one long log wakes it once.
    int m_wokenAt = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Told after each checkpoint run.
    mutable std::condition_variable m_checkpointed;
    quint64 m_finishedRuns = 0;
    bool m_stopping = false;
    bool m_woken = false;

    // The thread's own.
    quint64 m_commitsAtCheckpoint = 0;
    std::atomic<quint64> m_checkpoints {0};
    std::atomic<quint64> m_restarts {0};
    bool m_failureLogged = false;

    std::thread m_thread;
};

} // namespace storage_impl

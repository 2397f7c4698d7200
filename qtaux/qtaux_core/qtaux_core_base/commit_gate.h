#pragma once

#include <functional>
#include <memory>

// Holds back what the server tells its clients while database writes it has made are not yet committed, so that no
// client learns of a change that the database may still lose: a crash or a failed commit then costs an answer the
// client never saw, never a write it saw acknowledged. The storage opens the hold with its transaction and settles it
// with the commit (release) or the rollback (discard); everything that leaves the process for a client passes
// through afterCommit. The state is the calling thread's own: the storage and the clients' handles live on the main
// thread.
class CommitGate
{
public:
    using Action = std::function<void()>;

    // What was read at one moment, asked later (by an answer finished on a later turn, after work on a thread
    // pool) whether it still stands: whether the writes open when it was read have been rolled back since. Rows
    // read while no transaction is open are committed ones, and stand. Asked on the thread that took it.
    class ReadMark
    {
    public:
        // True once the writes open at the read were rolled back; false while they are still open, after their
        // commit, and when none were open.
        bool isRolledBack() const { return m_rolledBack && *m_rolledBack; }

    private:
        friend class CommitGate;
        std::shared_ptr<bool> m_rolledBack;
    };

    // Whether output must wait now: a transaction holds writes that are not yet committed.
    static bool isHolding();

    // Runs action now, or, while holding, once the writes are committed. When they are rolled back instead,
    // onDiscard runs in its place (nothing when it is empty). Held steps run in the order they came, each on its
    // own: one that throws is logged with what it was, the turn it opened by writing is rolled back, and the rest
    // still run.
    static void afterCommit(Action action, Action onDiscard = {});
    // As afterCommit, but ahead of every step held so far: for what the held output refers to (a file put in place
    // before any client hears of the row that names it).
    static void afterCommitFirst(Action action, Action onDiscard = {});
    // Runs action now, or, while holding, once the writes are settled either way: for steps that must keep their
    // place behind held output (letting go of a connection after its last answer).
    static void afterSettled(const Action &action);
    // Marks what is read now (see ReadMark).
    static ReadMark markRead();

    // The storage's side. A transaction is open; rollBackNow undoes it at once (see rollBack), commitNow commits it
    // at once (see commitNow).
    static void hold(Action rollBackNow, Action commitNow = {});
    // The writes are committed: the held steps run, in order.
    static void release();
    // The writes were rolled back: each held step's onDiscard runs instead, in order.
    static void discard();
    // A write failed halfway through a request: the open transaction is undone at once, so that none of the
    // request's writes stay behind an answer that says it failed, and the held steps are discarded. Nothing happens
    // while no transaction is open.
    static void rollBack();
    // The open transaction is committed now rather than at the end of the turn, and its held steps run: for a
    // server that stops, whose objects the held steps may reach and which go before the storage does. A turn that
    // those steps open is committed too. Nothing happens while no transaction is open.
    static void commitNow();
    // Whether commitNow is settling turns now: then every turn is committed (none rolled back but for a failure), and
    // a step that would wait for the open writes to settle before it reads would only wait for the next turn, one
    // turn each.
    static bool isCommittingNow();
};

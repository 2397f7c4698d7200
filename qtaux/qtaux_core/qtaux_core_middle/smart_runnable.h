#pragma once

#include <QRunnable>

class QThreadPool;

// The base of background tasks for a QThreadPool that can be cancelled from any thread without a pointer
// to the task: the owner keeps the task's token and cancels by token, even after the pool has run and
// deleted the task. A task cancelled before it starts is skipped; a running task polls `isCancelled`
// between its steps. The work runs under the execution monitor, so a crash inside it is reported like
// a crash on any other thread. The pool deletes the task after it has run.
class SmartRunnable : public QRunnable
{
public:
    // Never drawn as a token; owners use it for "no task".
    static constexpr quint64 kNoToken = ~quint64(0);

    SmartRunnable();
    ~SmartRunnable() override;

    quint64 token() const;
    bool isCancelled() const;
    static void cancel(quint64 token);

    // Hands the task to the pool, which deletes it after it has run. Use this rather than
    // QThreadPool::start: the task takes its owner's turn on the pool (PoolTurns), and the thread sanitizer is
    // told that the task's construction comes before its run, which the pool orders through locks it cannot see.
    static void start(QThreadPool *pool, SmartRunnable *task);

    void run() override;
    virtual void execute() = 0;

private:
    const quint64 m_token;
};

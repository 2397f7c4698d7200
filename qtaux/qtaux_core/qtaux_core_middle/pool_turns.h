#pragma once

#include <QByteArray>

#include <functional>

class QRunnable;
class QThreadPool;

// The turns that a pool's tasks take by owner: the user a request is served for, else the peer's address; the tasks
// started outside any request share an owner of their own. At most as many of a pool's tasks run at once as it has
// threads, and the next to begin is the next owner's oldest, so that however many tasks one owner has queued they
// never stand before another owner's next one. SmartRunnable::start (and so PoolCall) goes through here.
class PoolTurns
{
public:
    // While it lives, the tasks started on this thread are the owner's (the request being handled is his).
    class OwnerScope
    {
    public:
        explicit OwnerScope(const QByteArray &owner);
        ~OwnerScope();
        OwnerScope(const OwnerScope &) = delete;
        OwnerScope &operator=(const OwnerScope &) = delete;

    private:
        QByteArray m_previous;
    };

    // The owner of the tasks started now on this thread; empty outside any request.
    static QByteArray owner();
    // The step, to be run later (by a timer, a line's retry): the tasks it starts are those of the owner current
    // now, as they would be had it run at once, and not of whoever runs it.
    static std::function<void()> keepingOwner(std::function<void()> step);

    // Queues the task under the current owner; it runs on the pool in its owner's turn, and is deleted after it ran
    // when it deletes itself (QRunnable::autoDelete), as the pool would.
    static void start(QThreadPool *pool, QRunnable *task);
};

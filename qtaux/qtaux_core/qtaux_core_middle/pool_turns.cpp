#include "pool_turns.h"

#include "tsan_annotations.h"

#include <QHash>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

namespace {

thread_local QByteArray t_owner;

// The tasks of one pool not begun yet, by owner, and the owners in turn. They run in a few runners on the pool's
// threads, no more than it has: each takes the next owner's oldest task until none is left.
struct PoolLine {
    // The ordering the mutex gives, said to the thread sanitizer again while it is held: in the socket workers' tests
    // the sanitizer misses the main thread's taking of it (it names the mutex as first taken by a runner) and shows
    // the line's queues, only ever read and written under it, as raced.
    struct Held {
        explicit Held(PoolLine *line)
            : m_line(line)
        {
            TsanAnnotations::acquire(&m_line->turns);
        }
        ~Held() { TsanAnnotations::release(&m_line->turns); }
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;
        PoolLine *m_line;
    };

    std::mutex mutex;
    QHash<QByteArray, std::deque<QRunnable *>> queued;
    std::deque<QByteArray> turns;
    int runners = 0;

    // The next task to run, taking the owners in turn; null, with the runner counted out, when none waits.
    QRunnable *takeNext()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const Held held(this);
        if (turns.empty()) {
            --runners;
            return nullptr;
        }
        const QByteArray owner = turns.front();
        turns.pop_front();
        const auto found = queued.find(owner);
        QRunnable *next = found->front();
        found->pop_front();
        if (found->empty())
            queued.erase(found);
        else
            turns.push_back(owner);
        return next;
    }
};

// The lines by pool. A line is never destroyed: its runners hold it while they work, and a pool made later at the
// same address finds it empty (a pool waits for its runners as it goes).
PoolLine &poolLine(QThreadPool *pool)
{
    static auto *mutex = new std::mutex;
    static auto *lines = new QHash<QThreadPool *, PoolLine *>;
    const std::lock_guard<std::mutex> lock(*mutex);
    PoolLine *&line = (*lines)[pool];
    if (!line)
        line = new PoolLine;
    return *line;
}

class PoolLineRunner : public QRunnable
{
public:
    explicit PoolLineRunner(PoolLine *line)
        : m_line(line)
    {
        setAutoDelete(true);
    }
    void run() override
    {
        TsanAnnotations::acquire(this);
        while (QRunnable *task = m_line->takeNext()) {
            const bool deletes = task->autoDelete();
            task->run();
            if (deletes)
                delete task;
        }
    }

private:
    PoolLine *m_line;
};

} // namespace

PoolTurns::OwnerScope::OwnerScope(const QByteArray &owner)
    : m_previous(std::exchange(t_owner, owner))
{
}

PoolTurns::OwnerScope::~OwnerScope()
{
    t_owner = std::move(m_previous);
}

QByteArray PoolTurns::owner()
{
    return t_owner;
}

std::function<void()> PoolTurns::keepingOwner(std::function<void()> step)
{
    return [owner = t_owner, step = std::move(step)] {
        const OwnerScope scope(owner);
        step();
    };
}

void PoolTurns::start(QThreadPool *pool, QRunnable *task)
{
    PoolLine &line = poolLine(pool);
    PoolLineRunner *runner = nullptr;
    {
        const std::lock_guard<std::mutex> lock(line.mutex);
        const PoolLine::Held held(&line);
        std::deque<QRunnable *> &queue = line.queued[t_owner];
        if (queue.empty())
            line.turns.push_back(t_owner);
        queue.push_back(task);
        if (line.runners < std::max(1, pool->maxThreadCount())) {
            ++line.runners;
            runner = new PoolLineRunner(&line);
        }
    }
    if (runner) {
        // The pool orders the runner's start through locks the thread sanitizer cannot see.
        TsanAnnotations::release(runner);
        pool->start(runner);
    }
}

#include "pool_threads.h"

#include "thread_priority.h"
#include "tsan_annotations.h"

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace {

// The address on which the hand-over of the starting tasks is annotated for the thread sanitizer: a task must
// not read its own captures before it has acquired, so the address is one it knows without them.
char g_poolThreadsHandOver;

} // namespace

bool PoolThreads::startAllAndKeep(QThreadPool *pool, Priority priority, int waitMsec)
{
    pool->setExpiryTimeout(-1);
    const int count = pool->maxThreadCount();
    struct Gate
    {
        QSemaphore started;
        QSemaphore release;
    };
    const auto gate = std::make_shared<Gate>();
    // Each task holds its thread until every task has started, so no thread takes a second one: the pool starts
    // a thread for each.
    for (int i = 0; i < count; ++i) {
        TsanAnnotations::release(&g_poolThreadsHandOver);
        pool->start([gate, priority] {
            TsanAnnotations::acquire(&g_poolThreadsHandOver);
            if (priority == Priority::Lowest)
                ThreadPriority::lowerCurrentThread();
            else if (priority == Priority::LongWork)
                ThreadPriority::lowerCurrentThreadForLongWork();
            gate->started.release();
            gate->release.acquire();
        });
    }
    const bool allStarted = gate->started.tryAcquire(count, waitMsec);
    // Also the tasks not started yet pass at once when they do start.
    gate->release.release(count);
    return allStarted;
}

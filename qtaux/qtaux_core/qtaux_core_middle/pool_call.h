#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QThreadPool;

// Runs a piece of work on a thread pool and hands its result to a callback on the thread of a context object,
// never after that object is gone. The worker never touches the context: the result travels to a small relay
// that lives on the context's thread and looks at the context there, where it cannot be destroyed meanwhile.
// The hand-over is ordered for the thread sanitizer as well (tsan_annotations.h).
class PoolCall
{
public:
    // context must not be null.
    static void run(QThreadPool *pool, QObject *context, std::function<void()> work, std::function<void()> deliver);

    template <typename Result>
    static void run(QThreadPool *pool, QObject *context, std::function<Result()> work,
                    std::function<void(const Result &)> done)
    {
        auto result = std::make_shared<Result>();
        run(
            pool, context, [result, work = std::move(work)] { *result = work(); },
            [result, done = std::move(done)] { done(*result); });
    }
};

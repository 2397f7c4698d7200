#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QThreadPool;

// Runs a piece of work on a thread pool and hands its result to a callback on the thread of a context object,
// never after that object is gone. The worker never touches the context: the result travels to a small relay
// that lives on the context's thread and looks at the context there, where it cannot be destroyed meanwhile.
// The hand-over is ordered for the thread sanitizer as well (tsan_annotations.h).
//
// Whatever the work does, its caller hears of it: a work that throws (a bad_alloc on a page of megabytes, say) is
// logged and reported through failed in place of the result, so that nobody waits for a result that never comes.
// A delivery (or failed) that meets a database failure answers the request it continues: the failure answerer of
// the context, else the one in charge when the call was made (FailureAnswerer::inCharge), which it keeps in charge
// while it runs.
//
// A result for a request goes on only while the request may (FailureAnswerer::continuationAdmitted of the context):
// a request whose requester no longer stands has been answered by that question, and its result is dropped, as
// its failed is; what the work holds is let go by its owner, not by the delivery.
//
// The works take their turns on the pool by owner (PoolTurns); a result's delivery runs under the owner of its call,
// so that what it starts next takes the same owner's place.
//
// The stop ends what the pools hold with finishAtStop: from then on no work begins (a call made later and a work
// still queued are dropped, their results never delivered), and the results of the work under way are delivered on
// the calling thread before it returns, while everything they reach still exists.
class PoolCall
{
public:
    // context must not be null. failed may be empty only where a failed work leaves nothing held and nobody waiting:
    // a failure then ends with its log line. dropped, when given, is delivered in place of the result of a work that
    // the stop ended before it began (within finishAtStop, while the context lives): for a request that is still
    // to be answered.
    static void run(QThreadPool *pool, QObject *context, std::function<void()> work, std::function<void()> deliver,
                    std::function<void()> failed = {}, std::function<void()> dropped = {});

    // On the main thread, once the event loop has ended and before anything the deliveries reach goes: drops the
    // work not begun, waits for the work under way on every pool and delivers its results to the contexts of this
    // thread. No work begins after it.
    static void finishAtStop();
    // Whether finishAtStop has been called: a call made now does nothing.
    static bool isStopping();

    template <typename Result>
    static void run(QThreadPool *pool, QObject *context, std::function<Result()> work,
                    std::function<void(const Result &)> done, std::function<void()> failed = {},
                    std::function<void()> dropped = {})
    {
        auto result = std::make_shared<Result>();
        run(
            pool, context, [result, work = std::move(work)] { *result = work(); },
            [result, done = std::move(done)] { done(*result); }, std::move(failed), std::move(dropped));
    }
};

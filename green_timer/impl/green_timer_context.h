#pragma once

#include "deadline_queue.h"

#include <QHash>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class GreenTimer;
class QTimer;

namespace green_timer_impl {

// The one piece of a thread's green timer context that other threads may reach, and the only place where
// they meet the owning thread; its state changes only under its mutex.
//
// A timer queued here but stopped, restarted or destroyed on another thread is unlinked here: it leaves a
// removal request, which the owning thread applies to its queue before it looks for due timers. A tick
// that has already taken the timer as due must not touch it either, so every unlinking is also recorded
// by the timer's address, and the owning thread checks each due timer against those records right before
// it touches it, marking the one whose handlers it then runs. The unlinking thread waits while its timer
// is so marked: it neither writes the timer's link nor lets it be freed under a running handler. Once the
// context has ended, nothing is recorded any more.
class ContextMailbox
{
public:
    struct RemovalRequest
    {
        GreenTimer *timer = nullptr;
        quint64 serial = 0;
    };

    // Owning thread. The number of unlinkings recorded so far; read without the lock to see whether there
    // is anything to take.
    quint64 recordCount() const { return m_recordCount.load(std::memory_order_acquire); }
    // Takes the removal requests and sets `recordCount` to the number of records they account for. With
    // `forgetRecords`, which only a thread outside any tick may ask, the records by address go too.
    std::vector<RemovalRequest> takeRequests(bool forgetRecords, quint64 &recordCount);
    std::vector<RemovalRequest> close();
    // Owning thread, one lock per fired timer: ends the firing of `previous`, then begins that of `next`
    // unless `next` was unlinked (or destroyed on this thread) after the first `seen` records. Either may be
    // null; false when `next` is not to be fired.
    bool switchFiring(GreenTimer *previous, GreenTimer *next, quint64 seen);
    // Owning thread: a timer destroyed during a tick, which that tick or an enclosing one may hold as due.
    void recordDestroyed(GreenTimer *timer);

    // Any other thread: drops the timer's link to this context, waiting first while its handlers run here.
    // True when the timer was queued and a removal request was left for it.
    bool unlink(GreenTimer *timer);

private:
    bool isFiring(const GreenTimer *timer) const;
    void record(GreenTimer *timer);

    std::mutex m_mutex;
    std::condition_variable m_firingEnded;
    std::vector<RemovalRequest> m_requests;
    // The latest record number of each unlinked or destroyed timer.
    QHash<GreenTimer *, quint64> m_records;
    // The timers whose handlers run now, innermost last: a handler may run a nested event loop and with it
    // a nested tick.
    std::vector<GreenTimer *> m_firing;
    int m_waiting = 0;
    bool m_closed = false;
    std::atomic<quint64> m_recordCount{0};
};

// Per-thread driver of the green timers: one 50 ms native tick that fires every queued timer whose
// deadline has passed. Deadlines are read from a monotonic clock, so a step of the wall clock neither
// stalls nor bursts the timers.
class GreenTimerContext : public QObject
{
public:
    static constexpr int kTickInterval = 50;
    // A timer is due half a tick early, so a timer whose interval is a multiple of the tick fires on the
    // tick that comes closest to its nominal time.
    static constexpr qint64 kEarliness = 25;

    // The calling thread's context, created on first use.
    static GreenTimerContext *instance();
    // The calling thread's context if it has one; never creates it.
    static GreenTimerContext *current();
    static qint64 now();
    static qint64 deadlineFor(qint64 now, qint64 interval);

    ~GreenTimerContext() override;

    void start(GreenTimer *timer, qint64 interval);
    void stop(GreenTimer *timer);
    bool isActive(const GreenTimer *timer) const;
    void onTick();

    enum class Detach { Stopped, Restarted, Destroyed };
    // Takes `timer`, which is linked to a context, out of that context; `reason` names the caller for the
    // warning given when the context belongs to another thread. Safe to call on a thread without a context.
    static void detach(GreenTimer *timer, Detach reason);

    qsizetype queuedCount() const { return m_queue.size(); }

private:
    GreenTimerContext();
    void applyRemovalRequests();

    DeadlineQueue m_queue;
    QTimer *m_tickTimer = nullptr;
    std::shared_ptr<ContextMailbox> m_mailbox;
    quint64 m_nextSerial = 0;
    // The mailbox's record count when its requests were last taken.
    quint64 m_recordsTaken = 0;
    // Ticks under way on this thread: more than one while a handler runs a nested event loop.
    int m_tickDepth = 0;
    // Whether a nested tick took the requests but left the records by address for the enclosing ones.
    bool m_recordsKept = false;
};

} // namespace green_timer_impl

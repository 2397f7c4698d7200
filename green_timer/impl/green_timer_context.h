#pragma once

#include "deadline_queue.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class GreenTimer;
class QTimer;

namespace green_timer_impl {

// The one piece of a thread's green timer context that other threads may reach. A timer queued here but
// stopped or destroyed on another thread leaves a removal request; the owning thread applies the requests
// before it looks for due timers, so it never fires a timer that is gone. Once the context has ended,
// requests are dropped.
class ContextMailbox
{
public:
    struct RemovalRequest
    {
        GreenTimer *timer = nullptr;
        quint64 serial = 0;
    };

    // False when the context has already ended.
    bool post(GreenTimer *timer, quint64 serial);
    bool hasRequests() const { return m_hasRequests.load(std::memory_order_acquire); }
    std::vector<RemovalRequest> takeRequests();
    std::vector<RemovalRequest> close();

private:
    std::mutex m_mutex;
    std::vector<RemovalRequest> m_requests;
    bool m_closed = false;
    std::atomic<bool> m_hasRequests{false};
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

    // Takes `timer` out of whatever context holds it; `operation` names the caller for the warning given
    // when that context belongs to another thread. Safe to call on a thread without a context.
    static void detach(GreenTimer *timer, const char *operation);

    qsizetype queuedCount() const { return m_queue.size(); }

private:
    GreenTimerContext();
    void applyRemovalRequests();

    DeadlineQueue m_queue;
    QTimer *m_tickTimer = nullptr;
    std::shared_ptr<ContextMailbox> m_mailbox;
    quint64 m_nextSerial = 0;
};

} // namespace green_timer_impl

#pragma once

#include <QObject>

#include <memory>

namespace green_timer_impl {
class ContextMailbox;
class GreenTimerContext;
} // namespace green_timer_impl

// A timer without a native timer of its own: each thread keeps one 50 ms tick that fires all of its due
// green timers, so any number of them costs one native timer per thread. Resolution is the tick: a timer
// with interval I fires between I - 24 and I + 25 ms after it was started.
//
// A green timer belongs to the thread that started it and fires there; that thread must run an event
// loop. A timer is single-shot or repeating; a repeating one re-arms itself just before it emits timeout.
// Stopped, restarted or destroyed on another thread, it no longer fires on its own thread; the call waits
// while its handlers run there, so a handler of the timer must not wait for that other thread.
class GreenTimer : public QObject
{
    Q_OBJECT

public:
    explicit GreenTimer(QObject *parent = nullptr);
    ~GreenTimer() override;

    // Used by the next start or re-arm; an active timer keeps its current deadline.
    void setInterval(qint64 msec);
    // Takes effect at the next firing.
    void setSingleShot(bool singleShot);

    void start();
    void start(qint64 msec);
    void stop();
    // Whether the calling thread's queue holds this timer.
    bool isActive() const;

signals:
    void timeout();

private:
    friend class green_timer_impl::ContextMailbox;
    friend class green_timer_impl::GreenTimerContext;

    void onContextTimeout();

    qint64 m_interval = 0;
    bool m_singleShot = false;

    // The mailbox of the context that queued the timer last, and the serial of its entry there (0 while
    // inactive). The owning thread writes the link only when it queues a timer not linked to it yet, so
    // never while the timer may be firing there; it stays while the timer is stopped or fires, and another
    // thread finds the context through it. Another thread drops it only under that mailbox's mutex, after
    // which the timer is that thread's to queue.
    std::shared_ptr<green_timer_impl::ContextMailbox> m_queuedIn;
    quint64 m_queueSerial = 0;
};

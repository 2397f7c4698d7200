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
    friend class green_timer_impl::GreenTimerContext;

    void onContextTimeout();

    qint64 m_interval = 0;
    bool m_singleShot = false;

    // Where the timer stands queued: the mailbox of the queueing thread's context and the serial of its
    // entry there. Written only by that context; empty while inactive.
    std::shared_ptr<green_timer_impl::ContextMailbox> m_queuedIn;
    quint64 m_queueSerial = 0;
};

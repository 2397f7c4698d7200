#include "green_timer_context.h"

#include "green_timer.h"

#include <QDebug>
#include <QPointer>
#include <QThreadStorage>
#include <QTimer>

#include <chrono>
#include <limits>

namespace green_timer_impl {

namespace {

QThreadStorage<GreenTimerContext *> &contextStorage()
{
    static QThreadStorage<GreenTimerContext *> storage;
    return storage;
}

// A fast path to the thread's context; QThreadStorage owns it and deletes it when the thread ends.
thread_local GreenTimerContext *t_context = nullptr;

} // namespace

bool ContextMailbox::post(GreenTimer *timer, quint64 serial)
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    m_requests.push_back(RemovalRequest{timer, serial});
    m_hasRequests.store(true, std::memory_order_release);
    return true;
}

std::vector<ContextMailbox::RemovalRequest> ContextMailbox::takeRequests()
{
    std::lock_guard lock(m_mutex);
    m_hasRequests.store(false, std::memory_order_relaxed);
    return std::exchange(m_requests, {});
}

std::vector<ContextMailbox::RemovalRequest> ContextMailbox::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_hasRequests.store(false, std::memory_order_relaxed);
    return std::exchange(m_requests, {});
}

GreenTimerContext::GreenTimerContext()
    : m_tickTimer(new QTimer(this))
    , m_mailbox(std::make_shared<ContextMailbox>())
{
    m_tickTimer->setInterval(kTickInterval);
    connect(m_tickTimer, &QTimer::timeout, this, &GreenTimerContext::onTick);
    m_tickTimer->start();
}

GreenTimerContext::~GreenTimerContext()
{
    // Timers still queued are not told; they simply never fire. Their link to this context stays
    // behind, pointing at a closed mailbox, and is dropped when they are next started, stopped or destroyed.
    m_mailbox->close();
    if (t_context == this)
        t_context = nullptr;
}

GreenTimerContext *GreenTimerContext::instance()
{
    if (t_context != nullptr)
        return t_context;
    auto &storage = contextStorage();
    if (!storage.hasLocalData())
        storage.setLocalData(new GreenTimerContext());
    t_context = storage.localData();
    return t_context;
}

GreenTimerContext *GreenTimerContext::current()
{
    return t_context;
}

qint64 GreenTimerContext::now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 GreenTimerContext::deadlineFor(qint64 now, qint64 interval)
{
    // Saturating: an interval near the limits of qint64 means "practically never" or "at once",
    // not an overflow.
    qint64 deadline = 0;
    if (__builtin_add_overflow(now, interval, &deadline))
        return interval > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    if (__builtin_sub_overflow(deadline, kEarliness, &deadline))
        return std::numeric_limits<qint64>::min();
    return deadline;
}

void GreenTimerContext::start(GreenTimer *timer, qint64 interval)
{
    if (timer->m_queuedIn && timer->m_queuedIn != m_mailbox)
        detach(timer, "restarted");
    const quint64 serial = ++m_nextSerial;
    m_queue.insert(deadlineFor(now(), interval), timer, serial);
    if (timer->m_queuedIn != m_mailbox)
        timer->m_queuedIn = m_mailbox;
    timer->m_queueSerial = serial;
}

void GreenTimerContext::stop(GreenTimer *timer)
{
    if (timer->m_queuedIn == m_mailbox) {
        m_queue.remove(timer, timer->m_queueSerial);
        timer->m_queuedIn.reset();
    }
}

bool GreenTimerContext::isActive(const GreenTimer *timer) const
{
    return timer->m_queuedIn == m_mailbox;
}

void GreenTimerContext::detach(GreenTimer *timer, const char *operation)
{
    GreenTimerContext *context = current();
    if (context != nullptr && timer->m_queuedIn == context->m_mailbox) {
        context->stop(timer);
        return;
    }
    // Queued by another thread: that thread removes the entry before its next tick.
    if (timer->m_queuedIn->post(timer, timer->m_queueSerial))
        qWarning() << "GreenTimer" << operation << "on a thread other than the one that started it; its entry is removed there";
    timer->m_queuedIn.reset();
}

void GreenTimerContext::applyRemovalRequests()
{
    for (const ContextMailbox::RemovalRequest &request : m_mailbox->takeRequests())
        m_queue.remove(request.timer, request.serial);
}

void GreenTimerContext::onTick()
{
    if (m_mailbox->hasRequests())
        applyRemovalRequests();

    std::vector<GreenTimer *> due;
    m_queue.takeExpired(now(), due);
    if (due.empty())
        return;

    // A handler may destroy a timer that is due later in this tick; guarded pointers skip it.
    std::vector<QPointer<GreenTimer>> guarded;
    guarded.reserve(due.size());
    for (GreenTimer *timer : due) {
        timer->m_queuedIn.reset();
        guarded.emplace_back(timer);
    }
    due = {};

    for (const QPointer<GreenTimer> &timer : guarded) {
        if (!timer.isNull())
            timer->onContextTimeout();
    }
}

} // namespace green_timer_impl

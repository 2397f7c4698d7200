#include "green_timer_context.h"

#include "green_timer.h"

#include <QDebug>
#include <QThreadStorage>
#include <QTimer>

#include <algorithm>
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

const char *detachName(GreenTimerContext::Detach reason)
{
    switch (reason) {
    case GreenTimerContext::Detach::Stopped:
        return "stopped";
    case GreenTimerContext::Detach::Restarted:
        return "restarted";
    case GreenTimerContext::Detach::Destroyed:
        return "destroyed";
    }
    return "detached";
}

} // namespace

std::vector<ContextMailbox::RemovalRequest> ContextMailbox::takeRequests(bool forgetRecords, quint64 &recordCount)
{
    std::lock_guard lock(m_mutex);
    recordCount = m_recordCount.load(std::memory_order_relaxed);
    if (forgetRecords)
        m_records.clear();
    return std::exchange(m_requests, {});
}

std::vector<ContextMailbox::RemovalRequest> ContextMailbox::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_records.clear();
    return std::exchange(m_requests, {});
}

bool ContextMailbox::switchFiring(GreenTimer *previous, GreenTimer *next, quint64 seen)
{
    std::lock_guard lock(m_mutex);
    if (previous != nullptr) {
        m_firing.pop_back();
        if (m_waiting > 0)
            m_firingEnded.notify_all();
    }
    if (next == nullptr)
        return false;
    // By address alone: every timer of the due list still lived at its address when the list was taken,
    // so a later record of that address means this very timer was unlinked or destroyed since.
    if (!m_records.isEmpty()) {
        const auto found = m_records.constFind(next);
        if (found != m_records.cend() && *found > seen)
            return false;
    }
    m_firing.push_back(next);
    return true;
}

void ContextMailbox::recordDestroyed(GreenTimer *timer)
{
    std::lock_guard lock(m_mutex);
    record(timer);
}

bool ContextMailbox::unlink(GreenTimer *timer)
{
    std::unique_lock lock(m_mutex);
    if (isFiring(timer)) {
        ++m_waiting;
        m_firingEnded.wait(lock, [&] { return !isFiring(timer); });
        --m_waiting;
    }
    // The owning thread touches the timer only while it fires it, and that is over: its link and serial
    // are ours to read and drop.
    bool requested = false;
    if (!m_closed) {
        if (timer->m_queueSerial != 0) {
            m_requests.push_back(RemovalRequest{timer, timer->m_queueSerial});
            requested = true;
        }
        // Even an inactive timer may stand in a due list that a tick is working through.
        record(timer);
    }
    timer->m_queueSerial = 0;
    timer->m_queuedIn.reset(); // the caller holds the mailbox
    return requested;
}

bool ContextMailbox::isFiring(const GreenTimer *timer) const
{
    return std::find(m_firing.cbegin(), m_firing.cend(), timer) != m_firing.cend();
}

void ContextMailbox::record(GreenTimer *timer)
{
    const quint64 number = m_recordCount.load(std::memory_order_relaxed) + 1;
    m_recordCount.store(number, std::memory_order_release);
    m_records.insert(timer, number);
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
    if (timer->m_queuedIn != m_mailbox) {
        if (timer->m_queuedIn)
            detach(timer, Detach::Restarted);
        timer->m_queuedIn = m_mailbox;
    }
    const quint64 serial = ++m_nextSerial;
    m_queue.insert(deadlineFor(now(), interval), timer, serial);
    timer->m_queueSerial = serial;
}

void GreenTimerContext::stop(GreenTimer *timer)
{
    if (timer->m_queuedIn == m_mailbox && timer->m_queueSerial != 0) {
        m_queue.remove(timer, timer->m_queueSerial);
        timer->m_queueSerial = 0;
    }
}

bool GreenTimerContext::isActive(const GreenTimer *timer) const
{
    // The link first: the serial of a timer linked to another thread is that thread's to write.
    return timer->m_queuedIn == m_mailbox && timer->m_queueSerial != 0;
}

void GreenTimerContext::detach(GreenTimer *timer, Detach reason)
{
    GreenTimerContext *context = current();
    if (context != nullptr && timer->m_queuedIn == context->m_mailbox) {
        context->stop(timer);
        // A handler destroying a timer that its tick, or an enclosing one, still holds as due.
        if (reason == Detach::Destroyed && context->m_tickDepth > 0)
            context->m_mailbox->recordDestroyed(timer);
        return;
    }
    // Linked to another thread's context, running or ended; the copy keeps its mailbox alive while the
    // timer's own link goes.
    const std::shared_ptr<ContextMailbox> mailbox = timer->m_queuedIn;
    if (mailbox->unlink(timer))
        qWarning() << "GreenTimer" << detachName(reason) << "on a thread other than the one that started it; its entry is removed there";
}

void GreenTimerContext::applyRemovalRequests()
{
    // The records by address must outlive every tick still working through a due list.
    m_recordsKept = m_tickDepth > 0;
    for (const ContextMailbox::RemovalRequest &request : m_mailbox->takeRequests(!m_recordsKept, m_recordsTaken))
        m_queue.remove(request.timer, request.serial);
}

void GreenTimerContext::onTick()
{
    if (m_mailbox->recordCount() != m_recordsTaken || m_recordsKept)
        applyRemovalRequests();
    // Every unlinking recorded so far has reached the queue; the due timers are checked against later ones.
    const quint64 seen = m_recordsTaken;

    std::vector<DeadlineQueue::DueTimer> due;
    m_queue.takeExpired(now(), due);
    if (due.empty())
        return;

    // Nothing of a due timer is read before the mailbox has let it fire: another thread may be freeing it,
    // and so may a handler of this tick.
    ++m_tickDepth;
    GreenTimer *firing = nullptr;
    for (const DeadlineQueue::DueTimer &entry : due) {
        firing = m_mailbox->switchFiring(firing, entry.timer, seen) ? entry.timer : nullptr;
        if (firing == nullptr)
            continue;
        // Inactive in its own handlers, unless an earlier handler of this tick restarted or stopped it.
        if (firing->m_queueSerial == entry.serial)
            firing->m_queueSerial = 0;
        // It may destroy itself in there; only its address is used afterwards.
        firing->onContextTimeout();
    }
    if (firing != nullptr)
        m_mailbox->switchFiring(firing, nullptr, seen);
    --m_tickDepth;
}

} // namespace green_timer_impl

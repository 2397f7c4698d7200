/*
 * Runs one thread's Qt event loop on an epoll set, with an eventfd for wake-ups and a hash of
 * timers. A turn sends the posted events, brings the epoll set in line with the notifiers, waits,
 * activates ready sockets and due timers, and runs the turn-end handler before the wait and again
 * at the end. Registering a notifier only edits the socket table and queues its descriptor for
 * syncEpollSet. The tables have no lock and belong to the dispatcher's thread; other threads reach
 * it through wakeUp and interrupt, which use two atomics and the eventfd.
 */
#include "epoll_event_dispatcher.h"

#include "tsan_annotations.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>
#include <QVarLengthArray>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tcp_connection_impl {

namespace {

// Bounds one wait's batch and the array on the stack; the set is level-triggered, so descriptors
// ready beyond it are reported by a later wait.
constexpr int kMaxReadyEventsPerTurn = 256;
constexpr qint64 kNsecPerMsec = 1000000;

// The steady clock keeps the timers' deadlines in place when the system's time of day is changed.
qint64 nowNsec()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

EpollEventDispatcher::EpollEventDispatcher(QObject *parent)
    : QAbstractEventDispatcher(parent)
    , m_epollFd(epoll_create1(EPOLL_CLOEXEC))
    , m_wakeUpFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // Either failure leaves isValid() false; the descriptor that was made is still closed by the
    // destructor.
    if (m_epollFd < 0 || m_wakeUpFd < 0) {
        qCritical() << "Cannot create the epoll set or the wake-up descriptor of a socket worker thread:"
                    << std::strerror(errno);
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_wakeUpFd;
    if (epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_wakeUpFd, &event) != 0) {
        qCritical() << "Cannot watch the wake-up descriptor of a socket worker thread:" << std::strerror(errno);
        // Unwatched, the descriptor could not end an epoll_wait, so it is given up and isValid()
        // turns false.
        close(m_wakeUpFd);
        m_wakeUpFd = -1;
    }
}

EpollEventDispatcher::~EpollEventDispatcher()
{
    TsanAnnotations::acquire(this); // the last interrupt, from the thread that ended the loop
    if (m_wakeUpFd >= 0)
        close(m_wakeUpFd);
    if (m_epollFd >= 0)
        close(m_epollFd);
}

// Zero means that no notifier is left. EPOLLHUP and EPOLLERR are not asked for, since epoll
// reports them anyway.
quint32 EpollEventDispatcher::wantedEvents(const SocketEntry &entry)
{
    quint32 events = 0;
    if (entry.read != nullptr)
        events |= EPOLLIN;
    if (entry.write != nullptr)
        events |= EPOLLOUT;
    if (entry.exception != nullptr)
        events |= EPOLLPRI;
    return events;
}

// The flag lists a descriptor once however often its notifiers change. An entry erased and made
// anew before the sync can be listed twice; after a successful first pass the second finds nothing
// to change.
void EpollEventDispatcher::markForSync(int fd, SocketEntry &entry)
{
    if (entry.isPendingSync)
        return;
    entry.isPendingSync = true;
    m_pendingSync.push_back(fd);
}

void EpollEventDispatcher::registerSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = static_cast<int>(notifier->socket());
    if (fd < 0)
        return;
    SocketEntry &entry = m_sockets[fd];
    QSocketNotifier **slot = nullptr;
    switch (notifier->type()) {
    case QSocketNotifier::Read:
        slot = &entry.read;
        break;
    case QSocketNotifier::Write:
        slot = &entry.write;
        break;
    case QSocketNotifier::Exception:
        slot = &entry.exception;
        break;
    }
    if (*slot != nullptr && *slot != notifier)
        qWarning() << "A second socket notifier of one type for descriptor" << fd << "replaces the first.";
    *slot = notifier;
    markForSync(fd, entry);
}

void EpollEventDispatcher::unregisterSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = static_cast<int>(notifier->socket());
    const auto it = m_sockets.find(fd);
    if (it == m_sockets.end())
        return;
    SocketEntry &entry = it.value();
    bool isRegistered = false;
    for (QSocketNotifier **slot : {&entry.read, &entry.write, &entry.exception}) {
        if (*slot == notifier) {
            *slot = nullptr;
            isRegistered = true;
        }
    }
    // A notifier that another has replaced is in no slot; its leaving must not disturb the one
    // that took its place.
    if (!isRegistered)
        return;
    if (wantedEvents(entry) != 0) {
        markForSync(fd, entry);
        return;
    }
    // The last notifier of the descriptor leaves at once: the socket may be closed next, and a new one may come
    // back under its number before the next wait, which the set must then watch anew.
    if (entry.registeredEvents != 0)
        epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, nullptr);
    // The number may still stand in m_pendingSync; syncEpollSet skips numbers it finds no entry
    // for.
    m_sockets.erase(it);
}

void EpollEventDispatcher::syncEpollSet()
{
    for (const int fd : m_pendingSync) {
        const auto it = m_sockets.find(fd);
        if (it == m_sockets.end())
            continue;
        SocketEntry &entry = it.value();
        entry.isPendingSync = false;
        const quint32 wanted = wantedEvents(entry);
        // With a read notifier kept and a write notifier switched on and off since the last sync,
        // wanted and registered are both EPOLLIN, and no system call is made.
        if (wanted == entry.registeredEvents) {
            if (wanted == 0)
                m_sockets.erase(it);
            continue;
        }
        if (wanted == 0) {
            // The descriptor may be closed already, which took it out of the set; nothing to report then.
            epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, nullptr);
            m_sockets.erase(it);
            continue;
        }
        epoll_event event{};
        event.events = wanted;
        event.data.fd = fd;
        // A closed descriptor leaves the set by itself, and a new socket may come back under its number.
        int result = epoll_ctl(m_epollFd, entry.registeredEvents == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &event);
        // ENOENT means the kernel no longer has a descriptor the table records as watched, EEXIST
        // that it still has one recorded as absent; the opposite operation then sets the wanted
        // events.
        if (result != 0 && errno == ENOENT)
            result = epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &event);
        else if (result != 0 && errno == EEXIST)
            result = epoll_ctl(m_epollFd, EPOLL_CTL_MOD, fd, &event);
        if (result != 0) {
            qWarning() << "Cannot watch descriptor" << fd << "on a socket worker thread:" << std::strerror(errno);
            // Recorded as absent from the set, the descriptor is tried again as an addition when
            // its notifiers next change.
            entry.registeredEvents = 0;
            continue;
        }
        entry.registeredEvents = wanted;
    }
    m_pendingSync.clear();
}

// An id already in the table is overwritten and its time starts anew. A negative interval counts
// as 0, which is due at once.
void EpollEventDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object)
{
    TimerEntry &timer = m_timers[timerId];
    timer.object = object;
    timer.intervalMsec = std::max<qint64>(interval, 0);
    timer.type = timerType;
    timer.deadlineNsec = nowNsec() + timer.intervalMsec * kNsecPerMsec;
    timer.isFiring = false;
}

bool EpollEventDispatcher::unregisterTimer(int timerId)
{
    return m_timers.remove(timerId) > 0;
}

bool EpollEventDispatcher::unregisterTimers(QObject *object)
{
    bool isAnyRemoved = false;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->object == object) {
            it = m_timers.erase(it);
            isAnyRemoved = true;
        } else {
            ++it;
        }
    }
    return isAnyRemoved;
}

QList<QAbstractEventDispatcher::TimerInfo> EpollEventDispatcher::registeredTimers(QObject *object) const
{
    QList<TimerInfo> timers;
    for (auto it = m_timers.cbegin(); it != m_timers.cend(); ++it) {
        if (it->object == object)
            timers.append(TimerInfo(it.key(), static_cast<int>(std::min<qint64>(it->intervalMsec, INT_MAX)),
                                    it->type));
    }
    return timers;
}

int EpollEventDispatcher::remainingTime(int timerId)
{
    const auto it = m_timers.constFind(timerId);
    if (it == m_timers.cend())
        return -1;
    // Rounded up, so that 1.2 ms left is told as 2 and not 1; an overdue timer gives 0, an unknown
    // id -1.
    const qint64 remaining = (it->deadlineNsec - nowNsec() + kNsecPerMsec - 1) / kNsecPerMsec;
    return static_cast<int>(std::clamp<qint64>(remaining, 0, INT_MAX));
}

void EpollEventDispatcher::wakeUp()
{
    // Everything the calling thread posted before is now ordered before the posted events this thread sends
    // (the event queue's own lock is invisible to the thread sanitizer).
    TsanAnnotations::release(this);
    // Only the caller that raises the flag writes; until drainWakeUps lowers it, further calls
    // cost no system call. EAGAIN means the counter is full, so the descriptor is readable
    // already.
    if (!m_isWakeUpPending.exchange(true)) {
        const quint64 one = 1;
        if (write(m_wakeUpFd, &one, sizeof(one)) < 0 && errno != EAGAIN)
            qCritical() << "Cannot wake a socket worker thread:" << std::strerror(errno);
    }
    // Again for the destructor, which may follow a wake-up that ended the loop.
    TsanAnnotations::release(this);
}

void EpollEventDispatcher::interrupt()
{
    // The flag stops a turn that has not reached its wait; the wake-up ends a wait already begun
    // or about to begin.
    m_isInterrupted.store(true);
    wakeUp();
}

void EpollEventDispatcher::drainWakeUps()
{
    quint64 count = 0;
    // One read takes the eventfd's whole count, and the next fails at once because the descriptor
    // is non-blocking, which ends the loop.
    while (read(m_wakeUpFd, &count, sizeof(count)) > 0) {
    }
    // Only after the read: a wake-up that finds the flag still set relies on the read that follows it.
    m_isWakeUpPending.store(false);
}

int EpollEventDispatcher::waitTimeoutMsec(qint64 now) const
{
    qint64 nearest = LLONG_MAX;
    for (const TimerEntry &timer : m_timers) {
        // A timer whose handler is running a nested event loop cannot fire there, so its deadline
        // must not keep that loop from blocking.
        if (!timer.isFiring)
            nearest = std::min(nearest, timer.deadlineNsec);
    }
    if (nearest == LLONG_MAX)
        return -1;
    if (nearest <= now)
        return 0;
    // Rounded up: with 2.3 ms to go the wait is 3 ms. Rounded down, it would end before the
    // deadline, and the loop would spin on waits of 0 until then.
    return static_cast<int>(std::min<qint64>((nearest - now + kNsecPerMsec - 1) / kNsecPerMsec, INT_MAX));
}

bool EpollEventDispatcher::activateSocketNotifiers(const epoll_event *events, int count)
{
    bool isAnyActivated = false;
    const auto activate = [&isAnyActivated](QSocketNotifier *notifier) {
        QEvent event(QEvent::SockAct);
        QCoreApplication::sendEvent(notifier, &event);
        isAnyActivated = true;
    };
    for (int i = 0; i < count; ++i) {
        const int fd = events[i].data.fd;
        const quint32 ready = events[i].events;
        if (fd == m_wakeUpFd)
            continue;
        // Each handler may change the notifiers of any descriptor, this one too: look them up every time.
        auto it = m_sockets.find(fd);
        if (it == m_sockets.end()) {
            // No entry is left, for instance because an earlier handler of this batch removed it;
            // a descriptor still in the set would otherwise be reported at each wait.
            epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, nullptr);
            continue;
        }
        // A hang-up or an error goes to the read and the write notifier alike, so that whichever
        // exists learns of it from its own next call on the socket.
        if ((ready & (EPOLLIN | EPOLLHUP | EPOLLERR)) && it->read != nullptr)
            activate(it->read);
        it = m_sockets.find(fd);
        if (it != m_sockets.end() && (ready & (EPOLLOUT | EPOLLHUP | EPOLLERR)) && it->write != nullptr)
            activate(it->write);
        it = m_sockets.find(fd);
        if (it != m_sockets.end() && (ready & EPOLLPRI) && it->exception != nullptr)
            activate(it->exception);
    }
    return isAnyActivated;
}

bool EpollEventDispatcher::activateTimers()
{
    const qint64 now = nowNsec();
    // A timer started by a handler here waits for the next turn; each due timer fires once.
    QVarLengthArray<std::pair<qint64, int>, 16> due;
    // Ids are gathered first, not iterators, because the handlers may add and remove timers;
    // sorting then fires the earliest deadline first.
    for (auto it = m_timers.cbegin(); it != m_timers.cend(); ++it) {
        if (!it->isFiring && it->deadlineNsec <= now)
            due.append({it->deadlineNsec, it.key()});
    }
    std::sort(due.begin(), due.end());
    for (const auto &[deadline, timerId] : due) {
        auto it = m_timers.find(timerId);
        if (it == m_timers.end() || it->isFiring)
            continue;
        const qint64 interval = it->intervalMsec * kNsecPerMsec;
        // Counted from the old deadline, so small delays do not add up. With an interval of 100 ms
        // and a deadline at 1000, firing at 1030 gives 1100; firing at 1250 finds 1100 past and
        // gives 1350.
        it->deadlineNsec = deadline + interval;
        if (it->deadlineNsec <= now)
            it->deadlineNsec = now + interval; // late: no burst of catching up
        // Keeps a nested event loop in the handler from firing the same timer again.
        it->isFiring = true;
        QObject *object = it->object;
        QTimerEvent event(timerId);
        QCoreApplication::sendEvent(object, &event);
        // The handler may have removed the timer or changed the table, so the earlier iterator
        // cannot be used.
        it = m_timers.find(timerId);
        if (it != m_timers.end())
            it->isFiring = false;
    }
    return !due.isEmpty();
}

bool EpollEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    m_isInterrupted.store(false);
    emit awake();

    TsanAnnotations::acquire(this); // what the posting threads did before their wake-up
    QCoreApplication::sendPostedEvents();
    // Run before the wait too, or what the posted events gathered would lie there while the thread
    // sleeps.
    if (m_turnEndHandler)
        m_turnEndHandler();

    if (m_isInterrupted.load())
        return false;

    const bool includeSockets = !(flags & QEventLoop::ExcludeSocketNotifiers);
    const bool includeTimers = !(flags & QEventLoop::X11ExcludeTimers);
    const bool mayBlock = (flags & QEventLoop::WaitForMoreEvents) && !m_isInterrupted.load();
    if (mayBlock)
        emit aboutToBlock();

    // After aboutToBlock, so that notifier changes made by its slots are also in the set before
    // the wait.
    syncEpollSet();
    const int timeout = mayBlock ? (includeTimers ? waitTimeoutMsec(nowNsec()) : -1) : 0;
    epoll_event events[kMaxReadyEventsPerTurn];
    int count = 0;
    bool isWoken = false;
    if (includeSockets) {
        count = epoll_wait(m_epollFd, events, kMaxReadyEventsPerTurn, timeout);
        if (count < 0) {
            // A signal only cuts the wait short; the turn goes on with no ready sockets and still
            // looks at the timers.
            if (errno != EINTR)
                qCritical() << "epoll_wait failed on a socket worker thread:" << std::strerror(errno);
            count = 0;
        }
        for (int i = 0; i < count; ++i) {
            if (events[i].data.fd == m_wakeUpFd)
                isWoken = true;
        }
    } else {
        // With sockets excluded, the wake-up descriptor is polled alone: a ready socket in the
        // epoll set would end every wait without being handled.
        pollfd wakeUp{m_wakeUpFd, POLLIN, 0};
        isWoken = poll(&wakeUp, 1, timeout) > 0;
    }
    if (isWoken)
        drainWakeUps();

    bool isAnyProcessed = isWoken;
    if (includeSockets && activateSocketNotifiers(events, count))
        isAnyProcessed = true;
    if (includeTimers && activateTimers())
        isAnyProcessed = true;
    if (m_turnEndHandler)
        m_turnEndHandler();
    return isAnyProcessed;
}

} // namespace tcp_connection_impl

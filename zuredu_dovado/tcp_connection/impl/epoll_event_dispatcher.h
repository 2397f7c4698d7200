#pragma once

#include <QAbstractEventDispatcher>
#include <QHash>

#include <atomic>
#include <functional>
#include <vector>

struct epoll_event;

namespace tcp_connection_impl {

// The event dispatcher of a socket worker thread, which holds thousands of sockets: an epoll set whose cost per
// notifier change and per ready socket does not grow with the sockets it holds. (Qt's default dispatcher on this
// platform finds a notifier by a walk over all of them, and a socket's write notifier changes with nearly every
// write.) While a descriptor keeps a notifier, changes to its notifiers are gathered during a turn and handed to the
// kernel once before the next wait, so a write notifier switched on and off again within one turn costs nothing; a
// descriptor that loses its last notifier leaves the set at once, since it may be closed and its number reused.
//
// Timers are kept in a plain table searched on each turn: the threads it serves hold a handful of native timers
// (their many timers are green timers that share one native tick).
//
// After each turn's posted events, socket activations and timers, the turn-end handler runs: the socket workers
// write what their turn gathered from there.
class EpollEventDispatcher : public QAbstractEventDispatcher
{
    Q_OBJECT

public:
    explicit EpollEventDispatcher(QObject *parent = nullptr);
    ~EpollEventDispatcher() override;

    // Whether the epoll set and the wake-up descriptor could be made; without them the thread must not use it.
    bool isValid() const { return m_epollFd >= 0 && m_wakeUpFd >= 0; }

    // Runs on the dispatcher's thread at the end of every turn; set before the thread starts.
    void setTurnEndHandler(std::function<void()> handler) { m_turnEndHandler = std::move(handler); }

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;

    void registerSocketNotifier(QSocketNotifier *notifier) override;
    void unregisterSocketNotifier(QSocketNotifier *notifier) override;

    using QAbstractEventDispatcher::registerTimer;
    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    int remainingTime(int timerId) override;

    void wakeUp() override;
    void interrupt() override;

private:
    struct SocketEntry
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
        QSocketNotifier *exception = nullptr;
        // The events the kernel watches for this descriptor (0: not in the epoll set).
        quint32 registeredEvents = 0;
        bool isPendingSync = false;
    };

    struct TimerEntry
    {
        QObject *object = nullptr;
        qint64 intervalMsec = 0;
        Qt::TimerType type = Qt::CoarseTimer;
        qint64 deadlineNsec = 0;
        bool isFiring = false;
    };

    static quint32 wantedEvents(const SocketEntry &entry);
    void markForSync(int fd, SocketEntry &entry);
    void syncEpollSet();
    // The wait's time limit in milliseconds: -1 without timers, 0 when one is due.
    int waitTimeoutMsec(qint64 nowNsec) const;
    bool activateSocketNotifiers(const epoll_event *events, int count);
    bool activateTimers();
    void drainWakeUps();

    int m_epollFd = -1;
    int m_wakeUpFd = -1;
    std::atomic<bool> m_isWakeUpPending{false};
    std::atomic<bool> m_isInterrupted{false};

    QHash<int, SocketEntry> m_sockets;
    std::vector<int> m_pendingSync;
    QHash<int, TimerEntry> m_timers;
    std::function<void()> m_turnEndHandler;
};

} // namespace tcp_connection_impl

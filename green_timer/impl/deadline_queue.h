#pragma once

#include <QHash>
#include <QtGlobal>

#include <map>
#include <vector>

class GreenTimer;

namespace green_timer_impl {

// The pending green timers of one thread, ordered by deadline. Among equal deadlines the timer queued
// last comes first. Each timer stands at most once; queueing it again moves its entry.
//
// Every entry carries a serial chosen by the caller; `remove (timer, serial)` drops the entry only when it
// still carries that serial, so a late removal request never hits a newer entry of a timer that happens
// to live at the same address.
//
// Start, restart and stop cost one hash lookup and one ordered-map insertion or erasure; map nodes are
// recycled, so a repeating timer re-arms without touching the allocator.
class DeadlineQueue
{
public:
    struct DueTimer
    {
        GreenTimer *timer = nullptr;
        quint64 serial = 0;
    };

    DeadlineQueue() = default;
    DeadlineQueue(const DeadlineQueue &) = delete;
    DeadlineQueue &operator=(const DeadlineQueue &) = delete;

    void insert(qint64 deadline, GreenTimer *timer, quint64 serial = 0);
    void remove(GreenTimer *timer);
    void remove(GreenTimer *timer, quint64 serial);
    bool contains(GreenTimer *timer) const;

    // Removes and appends to `due`, in queue order, every timer whose deadline is strictly below `now`, with
    // the serial its entry carried.
    void takeExpired(qint64 now, std::vector<DueTimer> &due);
    std::vector<GreenTimer *> takeExpired(qint64 now);

    qsizetype size() const { return m_byTimer.size(); }
    bool isEmpty() const { return m_byTimer.isEmpty(); }

private:
    using ByDeadline = std::multimap<qint64, GreenTimer *>;
    struct Entry
    {
        ByDeadline::iterator position;
        quint64 serial = 0;
    };

    void erase(ByDeadline::iterator position);
    ByDeadline::iterator place(qint64 deadline, GreenTimer *timer);

    ByDeadline m_byDeadline;
    QHash<GreenTimer *, Entry> m_byTimer;
    std::vector<ByDeadline::node_type> m_spareNodes;
};

} // namespace green_timer_impl

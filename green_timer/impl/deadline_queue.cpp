/*
 * Keeps a multimap sorted by deadline next to a hash from each timer to its map position, and
 * changes both together so that they hold the same timers. Queueing a known timer moves its map
 * node, while removal and expiry park the node in a spare list from which new entries are built.
 * Expiry walks the map from the front and stops at the first deadline not yet due. Nothing here
 * locks or dereferences a timer.
 */
#include "deadline_queue.h"

namespace green_timer_impl {

namespace {
// Enough recycled nodes for the timers of a busy tick without keeping a large peak around for ever.
constexpr std::size_t kMaxSpareNodes = 1024;
} // namespace

DeadlineQueue::ByDeadline::iterator DeadlineQueue::place(qint64 deadline, GreenTimer *timer)
{
    // The hint is the first entry with the same deadline: the new entry goes in front of it.
    const auto hint = m_byDeadline.lower_bound(deadline);
    if (m_spareNodes.empty())
        return m_byDeadline.emplace_hint(hint, deadline, timer);
    ByDeadline::node_type node = std::move(m_spareNodes.back());
    m_spareNodes.pop_back();
    // A key may change only while its node is outside the map; inserting the node again sorts it
    // by the new deadline.
    node.key() = deadline;
    node.mapped() = timer;
    return m_byDeadline.insert(hint, std::move(node));
}

void DeadlineQueue::erase(ByDeadline::iterator position)
{
    ByDeadline::node_type node = m_byDeadline.extract(position);
    // Beyond the cap the node is freed when the handle goes out of scope.
    if (m_spareNodes.size() < kMaxSpareNodes)
        m_spareNodes.push_back(std::move(node));
}

void DeadlineQueue::insert(qint64 deadline, GreenTimer *timer, quint64 serial)
{
    auto found = m_byTimer.find(timer);
    if (found != m_byTimer.end()) {
        // Move the existing node rather than freeing and allocating one.
        ByDeadline::node_type node = m_byDeadline.extract(found->position);
        node.key() = deadline;
        // The search runs after the extraction, so it cannot return the moved node itself as the
        // hint.
        found->position = m_byDeadline.insert(m_byDeadline.lower_bound(deadline), std::move(node));
        found->serial = serial;
        return;
    }
    m_byTimer.insert(timer, Entry{place(deadline, timer), serial});
}

void DeadlineQueue::remove(GreenTimer *timer)
{
    auto found = m_byTimer.find(timer);
    if (found == m_byTimer.end())
        return;
    erase(found->position);
    m_byTimer.erase(found);
}

void DeadlineQueue::remove(GreenTimer *timer, quint64 serial)
{
    auto found = m_byTimer.find(timer);
    if (found == m_byTimer.end() || found->serial != serial)
        return;
    erase(found->position);
    m_byTimer.erase(found);
}

bool DeadlineQueue::contains(GreenTimer *timer) const
{
    return m_byTimer.contains(timer);
}

void DeadlineQueue::takeExpired(qint64 now, std::vector<DueTimer> &due)
{
    auto position = m_byDeadline.begin();
    while (position != m_byDeadline.end() && position->first < now) {
        GreenTimer *timer = position->second;
        const auto found = m_byTimer.find(timer);
        due.push_back(DueTimer{timer, found->serial});
        m_byTimer.erase(found);
        // The successor is fetched first, because erase takes the node out of the map and the walk
        // could not advance from it.
        auto next = std::next(position);
        erase(position);
        position = next;
    }
}

std::vector<GreenTimer *> DeadlineQueue::takeExpired(qint64 now)
{
    std::vector<DueTimer> due;
    takeExpired(now, due);
    std::vector<GreenTimer *> timers;
    timers.reserve(due.size());
    for (const DueTimer &entry : due)
        timers.push_back(entry.timer);
    return timers;
}

} // namespace green_timer_impl

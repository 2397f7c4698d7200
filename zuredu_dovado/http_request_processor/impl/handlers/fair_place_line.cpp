/*
 * Counts a fixed number of places, in total and per user, and picks who gets the next free one. A
 * place taken by tryTake or takeNext is held until release is called with the same user. Release
 * only lowers the counts: the owner must then call takeNext to move the line.
 */
#include "fair_place_line.h"

#include <cstddef>

namespace http_request_processor_impl {

FairPlaceLine::FairPlaceLine(int places)
    : m_places(places)
{
}

bool FairPlaceLine::tryTake(qint64 userId)
{
    if (m_taken >= m_places || !m_waiting.empty())
        return false;
    ++m_taken;
    ++m_takenByUser[userId];
    return true;
}

void FairPlaceLine::wait(qint64 userId, QObject *waiter)
{
    m_waiting.emplace_back(userId, waiter);
}

void FairPlaceLine::release(qint64 userId)
{
    --m_taken;
    const auto held = m_takenByUser.find(userId);
    if (held != m_takenByUser.end() && --held.value() <= 0)
        m_takenByUser.erase(held);
}

QObject *FairPlaceLine::takeNext()
{
    if (m_taken >= m_places)
        return nullptr;
    // Deleted waiters go first, so that none of them is picked as due.
    std::erase_if(m_waiting, [](const auto &entry) { return entry.second.isNull(); });
    if (m_waiting.empty())
        return nullptr;
    // The first waiter of the user with the fewest places is due; none holds fewer than none.
    std::size_t due = 0;
    int dueHeld = m_takenByUser.value(m_waiting.front().first, 0);
    for (std::size_t i = 1; i < m_waiting.size() && dueHeld > 0; ++i) {
        const int held = m_takenByUser.value(m_waiting[i].first, 0);
        // Strictly fewer keeps the earliest of equals: with A holding 2, B 1 and C 1, waiting in
        // that order, B is due.
        if (held < dueHeld) {
            due = i;
            dueHeld = held;
        }
    }
    // Copied out, since the erase below destroys the entry.
    const auto [userId, waiter] = m_waiting[due];
    m_waiting.erase(m_waiting.begin() + qsizetype(due));
    ++m_taken;
    ++m_takenByUser[userId];
    return waiter;
}

QList<QObject *> FairPlaceLine::dropWaiting()
{
    QList<QObject *> waiters;
    for (const auto &[userId, waiter] : m_waiting) {
        if (waiter)
            waiters.append(waiter);
    }
    m_waiting.clear();
    return waiters;
}

} // namespace http_request_processor_impl

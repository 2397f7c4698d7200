#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <deque>
#include <utility>

namespace http_request_processor_impl {

// A few places shared by every user, and the line of those waiting for one. A free place goes to the waiting user
// who holds the fewest places, the earliest of equals first: one user's many requests (from many connections) wait
// behind each other, not in front of everybody else's. Main thread only.
class FairPlaceLine
{
public:
    explicit FairPlaceLine(int places);

    // Takes a place for the user when one is free and nobody waits for it.
    bool tryTake(qint64 userId);
    // Puts the waiter in the line; a waiter deleted meanwhile is passed over.
    void wait(qint64 userId, QObject *waiter);
    // Gives back one of the user's places.
    void release(qint64 userId);
    // When a place is free, takes it for the waiter it is due to and hands that waiter out; null otherwise.
    QObject *takeNext();
    bool hasFreePlaceAndWaiter() const { return m_taken < m_places && !m_waiting.empty(); }
    // Empties the line and hands out the waiters still there.
    QList<QObject *> dropWaiting();

private:
    int m_places;
    int m_taken = 0;
    QHash<qint64, int> m_takenByUser;
    std::deque<std::pair<qint64, QPointer<QObject>>> m_waiting;
};

} // namespace http_request_processor_impl

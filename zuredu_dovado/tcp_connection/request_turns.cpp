#include "request_turns.h"

#include "pool_turns.h"
#include "tcp_connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>

RequestTurns *RequestTurns::instance()
{
    // Lives as long as the application: connections of every listener and test share one line.
    static QPointer<RequestTurns> turns;
    if (!turns)
        turns = new RequestTurns(QCoreApplication::instance());
    return turns;
}

RequestTurns::RequestTurns(QObject *parent)
    : QObject(parent)
{
}

void RequestTurns::enlist(TcpConnection *connection)
{
    enlistWaiter(connection->turnOwner(), connection, [connection] { connection->handleNextMessage(); });
}

void RequestTurns::enlist(const QByteArray &owner, QObject *guard, std::function<void()> step)
{
    enlistWaiter(owner, guard, std::move(step));
}

QByteArray RequestTurns::userOwner(qint64 userId)
{
    return QByteArray("u") + QByteArray::number(userId);
}

QByteArray RequestTurns::addressOwner(const QHostAddress &address)
{
    return QByteArray("a") + address.toString().toUtf8();
}

void RequestTurns::enlistWaiter(const QByteArray &name, QObject *guard, std::function<void()> step)
{
    auto found = m_ownersByName.find(name);
    if (found == m_ownersByName.end()) {
        found = m_ownersByName.insert(name, Owner());
        found->usedNsec = m_levelNsec;
        m_owners.emplace(found->usedNsec, name);
    }
    found->connections.push_back(Waiter{guard, std::move(step)});
    postTurn();
}

int RequestTurns::waitingConnectionCount() const
{
    int count = 0;
    for (const Owner &owner : m_ownersByName)
        count += int(owner.connections.size());
    return count;
}

void RequestTurns::postTurn()
{
    if (m_isTurnPosted || m_owners.empty())
        return;
    m_isTurnPosted = true;
    QMetaObject::invokeMethod(this, &RequestTurns::takeTurn, Qt::QueuedConnection);
}

void RequestTurns::takeTurn()
{
    m_isTurnPosted = false;
    // Turns follow each other within one event for a few milliseconds, so that many cheap messages do not each wait
    // a round of the event loop; the events posted meanwhile (pool results, other input) come after the slice.
    QElapsedTimer slice;
    slice.start();
    while (!m_owners.empty() && slice.nsecsElapsed() < kSliceNsec) {
        const QByteArray name = m_owners.begin()->second;
        m_owners.erase(m_owners.begin());
        const auto found = m_ownersByName.find(name);
        if (found == m_ownersByName.end())
            continue;
        const Waiter waiter = found->connections.front();
        found->connections.pop_front();
        m_levelNsec = std::max(m_levelNsec, found->usedNsec);
        // The handling may have enlisted the connection again, under this owner or another: look the owner up anew.
        const auto settleOwner = [this, &name](qint64 tookNsec) {
            const auto owner = m_ownersByName.find(name);
            if (owner == m_ownersByName.end())
                return;
            if (owner->connections.empty()) {
                m_ownersByName.erase(owner);
            } else {
                owner->usedNsec += tookNsec;
                m_owners.emplace(owner->usedNsec, name);
            }
        };
        // A connection closed meanwhile has dropped what it had waiting; a web request gone meanwhile has nobody
        // to answer.
        qint64 tookNsec = 0;
        if (waiter.guard) {
            // The connection enlists again (under the owner it has by then: a login binds it) when more waits.
            QElapsedTimer took;
            took.start();
            try {
                // What the message starts on a pool takes the owner's turn there too.
                const PoolTurns::OwnerScope poolOwner(name);
                waiter.step();
            } catch (...) {
                // A failure the event loop's caller logs (a database that failed): the owner keeps his place and
                // the others their turns.
                settleOwner(took.nsecsElapsed());
                postTurn();
                throw;
            }
            tookNsec = took.nsecsElapsed();
        }
        settleOwner(tookNsec);
    }
    postTurn();
}

#include "request_turns.h"

#include "pool_turns.h"
#include "tcp_connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>

namespace {

// The callers without an account, as one owner among the users.
const QByteArray kCallersWithoutAccount = QByteArrayLiteral("*");

bool isAddressOwner(const QByteArray &name)
{
    return name.startsWith('a');
}

} // namespace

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
    enlist(connection->turnOwner(), connection, [connection] { connection->handleNextMessage(); });
}

void RequestTurns::enlist(const QByteArray &owner, QObject *guard, std::function<void()> step)
{
    if (isAddressOwner(owner)) {
        m_callersWithoutAccount.push(owner, Waiter{guard, std::move(step)});
        m_owners.push(kCallersWithoutAccount, Waiter());
    } else {
        m_owners.push(owner, Waiter{guard, std::move(step)});
    }
    postTurn();
}

QByteArray RequestTurns::userOwner(qint64 userId)
{
    return QByteArray("u") + QByteArray::number(userId);
}

QByteArray RequestTurns::addressOwner(const QHostAddress &address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (isIpv4)
        return QByteArray("a") + QHostAddress(ipv4 & 0xffffff00u).toString().toUtf8() + "/24";
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        Q_IPV6ADDR network = address.toIPv6Address();
        for (int i = 8; i < 16; ++i)
            network[i] = 0;
        return QByteArray("a") + QHostAddress(network).toString().toUtf8() + "/64";
    }
    return QByteArray("a") + address.toString().toUtf8();
}

int RequestTurns::waitingConnectionCount() const
{
    // Each waiter of a caller without an account stands in the users' line as a placeholder too.
    return m_owners.waitingCount();
}

void RequestTurns::postTurn()
{
    if (m_isTurnPosted || m_owners.isEmpty())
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
    while (!m_owners.isEmpty() && slice.nsecsElapsed() < kSliceNsec) {
        std::pair<QByteArray, Waiter> next = m_owners.takeNext();
        const bool isCallerWithoutAccount = next.first == kCallersWithoutAccount;
        if (isCallerWithoutAccount)
            next = m_callersWithoutAccount.takeNext();
        const QByteArray &name = next.first;
        const Waiter &waiter = next.second;
        // The handling may enlist the connection again, under this owner or another (a login binds it): settling
        // puts back whoever still waits.
        const auto settle = [&](qint64 tookNsec) {
            if (isCallerWithoutAccount) {
                m_callersWithoutAccount.settle(name, tookNsec);
                m_owners.settle(kCallersWithoutAccount, tookNsec);
            } else {
                m_owners.settle(name, tookNsec);
            }
        };
        // A connection closed meanwhile has dropped what it had waiting; a web request gone meanwhile has nobody
        // to answer.
        qint64 tookNsec = 0;
        if (waiter.guard) {
            // The connection enlists again (under the owner it has by then) when more waits.
            QElapsedTimer took;
            took.start();
            try {
                // What the message starts on a pool takes the owner's turn there too.
                const PoolTurns::OwnerScope poolOwner(name);
                waiter.step();
            } catch (...) {
                // A failure the event loop's caller logs (a database that failed): the owner keeps his place and
                // the others their turns.
                settle(took.nsecsElapsed());
                postTurn();
                throw;
            }
            tookNsec = took.nsecsElapsed();
        }
        settle(tookNsec);
    }
    postTurn();
}

void RequestTurns::OwnerLine::push(const QByteArray &name, Waiter waiter)
{
    auto found = m_owners.find(name);
    if (found == m_owners.end()) {
        found = m_owners.emplace(name);
        found->usedNsec = m_levelNsec;
        enterLine(name, found->usedNsec);
    }
    // An owner already known is in the line, or being served and put back by settle.
    found->waiters.push_back(std::move(waiter));
}

std::pair<QByteArray, RequestTurns::Waiter> RequestTurns::OwnerLine::takeNext()
{
    const auto first = m_order.begin();
    const QByteArray name = first->second;
    m_order.erase(first);
    Owner &owner = m_owners[name];
    m_levelNsec = std::max(m_levelNsec, owner.usedNsec);
    Waiter waiter = std::move(owner.waiters.front());
    owner.waiters.pop_front();
    return {name, std::move(waiter)};
}

void RequestTurns::OwnerLine::settle(const QByteArray &name, qint64 tookNsec)
{
    const auto owner = m_owners.find(name);
    if (owner == m_owners.end())
        return;
    if (owner->waiters.empty()) {
        m_owners.erase(owner);
        return;
    }
    owner->usedNsec += tookNsec;
    enterLine(name, owner->usedNsec);
}

int RequestTurns::OwnerLine::waitingCount() const
{
    int count = 0;
    for (const Owner &owner : m_owners)
        count += int(owner.waiters.size());
    return count;
}

void RequestTurns::OwnerLine::enterLine(const QByteArray &name, qint64 usedNsec)
{
    m_order.emplace(std::make_pair(usedNsec, m_arrivals++), name);
}

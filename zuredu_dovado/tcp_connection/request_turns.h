#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <utility>

class QHostAddress;
class TcpConnection;

// The main thread's line of the connections that have a decoded message waiting, taken in turn by their owner: the
// user a connection is bound to, or the network of a caller without an account. Each turn handles one message of the
// waiting owner who has used the least of the main thread's time since he began to wait (an owner who joins starts
// level with the one served last; among owners level with each other, the one who came first), so that one user's
// queued messages (from however many connections) never stand before another user's next one, and a user of cheap
// requests (pings) is not held one turn per expensive request of another. The callers without an account share one
// place in that line, as one user would, and take it in turn by network: an address costs nothing to make, so a peer
// with many of them (an IPv6 /64, a /24) is one owner, and however many networks come, the users wait for one turn
// of theirs at a time. Within an owner the connections take turns in the order they came; within a connection the
// messages keep theirs. A web request waits in the same line as its user's framed messages: one user's share of the
// main thread is the same whichever door his requests come through. Each turn is an event of its own, so that what
// else waits on the main thread (timers, pool results, other connections' input) runs between two turns.
// Main thread only.
class RequestTurns : public QObject
{
public:
    static RequestTurns *instance();

    // The connection has a message waiting (again) and no place in the line: it joins its owner's.
    void enlist(TcpConnection *connection);
    // A step of another door (a web request) of the owner: taken in his turn, unless the guard is gone by then.
    void enlist(const QByteArray &owner, QObject *guard, std::function<void()> step);
    // The owners' names: a user, or the network (IPv4 /24, IPv6 /64) of a caller without an account.
    static QByteArray userOwner(qint64 userId);
    static QByteArray addressOwner(const QHostAddress &address);
    // How many connections wait, over every owner (for the tests).
    int waitingConnectionCount() const;

private:
    explicit RequestTurns(QObject *parent);

    static constexpr qint64 kSliceNsec = 5000000;

    void postTurn();
    void takeTurn();

    // A connection with a message waiting, or a request of another door.
    struct Waiter {
        QPointer<QObject> guard;
        std::function<void()> step;
    };

    // Owners taken by the time they used since they began to wait, then by when they came into the line.
    class OwnerLine
    {
    public:
        // The waiter joins its owner's queue; an owner who was not waiting joins the line, level with the one
        // served last.
        void push(const QByteArray &name, Waiter waiter);
        bool isEmpty() const { return m_order.empty(); }
        // The next owner's name, out of the line until settle, and his oldest waiter.
        std::pair<QByteArray, Waiter> takeNext();
        // The owner's turn took so long: he goes back into the line behind those level with him while more of his
        // waits, and leaves it otherwise.
        void settle(const QByteArray &name, qint64 tookNsec);
        int waitingCount() const;

    private:
        struct Owner {
            // A list, not a deque: most owners wait with one message, and an empty deque allocates already.
            QList<Waiter> waiters;
            // The main thread's time his turns took, in nanoseconds, counted from the level he joined at.
            qint64 usedNsec = 0;
        };
        void enterLine(const QByteArray &name, qint64 usedNsec);

        // (time used, arrival) of each owner in the line, to his name; an owner being served is in none.
        std::map<std::pair<qint64, quint64>, QByteArray> m_order;
        QHash<QByteArray, Owner> m_owners;
        // The time used by the owner served last: the level a joining owner starts at.
        qint64 m_levelNsec = 0;
        quint64 m_arrivals = 0;
    };

    // The users, and the callers without an account as one of them (kCallersWithoutAccount, whose waiters are
    // taken from m_callersWithoutAccount: it holds a placeholder for each).
    OwnerLine m_owners;
    OwnerLine m_callersWithoutAccount;
    bool m_isTurnPosted = false;
};

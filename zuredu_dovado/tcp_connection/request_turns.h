#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <set>
#include <utility>

class QHostAddress;
class TcpConnection;

// The main thread's line of the connections that have a decoded message waiting, taken in turn by their owner: the
// user a connection is bound to, or the address of one without an account. Each turn handles one message of the
// waiting owner who has used the least of the main thread's time since he began to wait (an owner who joins starts
// level with the one served last), so that one user's queued messages (from however many connections) never stand
// before another user's next one, and a user of cheap requests (pings) is not held one turn per expensive request
// of another. Within an owner the connections take turns in the order they came; within a connection the messages
// keep theirs. A web request waits in the same line as its user's framed messages: one user's share of the main
// thread is the same whichever door his requests come through. Each turn is an event of its own, so that what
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
    // The owners' names: a user, or the address of a caller without an account.
    static QByteArray userOwner(qint64 userId);
    static QByteArray addressOwner(const QHostAddress &address);
    // How many connections wait, over every owner (for the tests).
    int waitingConnectionCount() const;

private:
    explicit RequestTurns(QObject *parent);

    static constexpr qint64 kSliceNsec = 5000000;

    void postTurn();
    void takeTurn();

    void enlistWaiter(const QByteArray &owner, QObject *guard, std::function<void()> step);

    // A connection with a message waiting, or a request of another door.
    struct Waiter {
        QPointer<QObject> guard;
        std::function<void()> step;
    };
    struct Owner {
        std::deque<Waiter> connections;
        // The main thread's time his turns took, in nanoseconds, counted from the level he joined at.
        qint64 usedNsec = 0;
    };
    // The owners with a connection waiting, by the time they used; each owner is here once.
    std::set<std::pair<qint64, QByteArray>> m_owners;
    QHash<QByteArray, Owner> m_ownersByName;
    // The time used by the owner served last: the level a joining owner starts at.
    qint64 m_levelNsec = 0;
    bool m_isTurnPosted = false;
};

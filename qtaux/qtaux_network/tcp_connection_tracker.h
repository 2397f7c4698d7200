#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>

#include <algorithm>
#include <memory>

class QAbstractSocket;

namespace qtaux_network_impl {
class ConnectionRegistry;
}

// A handle on one connection that a TcpConnectionTracker holds, for whoever owns its socket: it may be copied, kept
// and used on any thread, also after the connection has ended (it then does nothing).
class TrackedConnection
{
public:
    TrackedConnection() = default;

    // The tracked connection of the socket, or of the socket inside this object (a WebSocket wraps its TCP socket);
    // a null handle when the socket is tracked by no one. Call it on the object's thread.
    static TrackedConnection of(const QObject *socketOrOwner);

    bool isNull() const { return !m_registry; }
    // The client has logged in, or bound its connection to a session, or proved its credentials on it: the
    // connection is no longer closed to make room and no longer counts among its peer's connections that have not
    // logged in.
    void markLoggedIn() const;
    bool isLoggedIn() const;
    // The client's first bytes named a protocol the port speaks; later, it sent a valid protocol handshake. Of the
    // connections that have not logged in, those that have not got so far are closed first to make room.
    void markSpoken() const;
    void markHandshakeDone() const;

private:
    std::shared_ptr<qtaux_network_impl::ConnectionRegistry> m_registry;
    quint64 m_serial = 0;
};

// Every connection accepted on the server's port, from its acceptance until its socket is destroyed, whatever
// protocol it turns out to speak and whichever thread its socket moves to. Each connection holds a descriptor, and a
// process without a free descriptor cannot open a file, a pipe or a thread's wake-up descriptor, which Qt and GLib
// answer by ending the process. So the tracker keeps a reserve of descriptors free: a connection is admitted only
// while the reserve stays free and the connections stay below their maximum; otherwise the oldest connections that
// have not logged in are closed to make room, and when none is left the new connection is refused (its listener then
// stops accepting until room comes back). One peer address holds at most a number of connections that have not
// logged in; a new one closes the peer's oldest. Whenever connections that have not logged in are closed, those
// that have sent nothing go first, then those that have not sent a valid protocol handshake, and the oldest of
// each: a flood of silent connections from one address (an office behind one router), opened again as fast as
// they are closed, does not push out the user of that address who is logging in.
//
// The descriptors in use are estimated from the connections the tracker holds plus the others the process had when
// they were last counted. They are counted afresh (a walk over /proc/self/fd) at most once a second, and only when
// the table is nearer full (less than a tenth of it, or four reserves, free by the estimate) or the number of a new
// connection's descriptor says the reserve is short.
//
// Lives on the thread of its listeners (the main thread); TrackedConnection handles work from any thread.
class TcpConnectionTracker : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultDescriptorReserve = 64;
    static constexpr int DefaultMaxPreLoginConnectionsPerPeer = 256;
    // How old a count of the open descriptors may be before a short reserve is checked with a new one.
    static constexpr qint64 DefaultRecountIntervalMsec = 1000;

    enum class Admission {
        Admitted,
        // Neither room nor a connection that has not logged in to close for it.
        NoRoom,
    };

    // Reads the descriptor limit and counts the open descriptors, from which the default maximum of connections
    // follows: make it after the limit has been raised and the process's lasting descriptors are open.
    explicit TcpConnectionTracker(QObject *parent = nullptr);
    ~TcpConnectionTracker() override;

    // Settings. The descriptors kept free for everything but connections.
    int descriptorReserve() const { return m_descriptorReserve; }
    void setDescriptorReserve(int count);
    // The most connections held at once. By default the descriptor limit less the reserve and the descriptors the
    // process held when the tracker was made; a value below 0 returns to that default.
    int maxConnections() const;
    void setMaxConnections(int count);
    int maxPreLoginConnectionsPerPeer() const { return m_maxPreLoginConnectionsPerPeer; }
    void setMaxPreLoginConnectionsPerPeer(int count);

    // The descriptor limit the tracker works with (the soft limit when it was made); tests may set a lower one.
    int descriptorLimit() const { return m_descriptorLimit; }
    void setDescriptorLimit(int limit);
    qint64 recountInterval() const { return m_recountIntervalMsec; }
    void setRecountInterval(qint64 msec) { m_recountIntervalMsec = std::max<qint64>(msec, 0); }

    // Called for each accepted socket, which already holds its descriptor, before anything else uses it. An
    // admitted socket is tracked until it is destroyed; a refused one is the caller's to close. The descriptor's
    // number, when given, also bounds the free ones: the system hands out the lowest free number, so every
    // number below it is in use.
    Admission admit(QAbstractSocket *socket, qintptr descriptor = -1);

    // Whether a connection accepted now would be admitted without closing another; when the estimate says no, a
    // count older than the recount interval is made afresh first.
    bool hasRoom();
    // After the system refused a descriptor, which says that none is free: closes the oldest connections that have
    // not logged in until the reserve would be free again. False when none is left to close before that.
    bool makeRoom();

    // The connections held, not counting those asked to close.
    int connectionCount() const;
    int preLoginConnectionCount(const QHostAddress &peer) const;
    // Free descriptors by the current estimate.
    int freeDescriptors() const;
    // Since the tracker was made: connections closed to make room, connections closed for a newer one of their
    // peer, and connections refused.
    qint64 closedToMakeRoomCount() const { return m_closedToMakeRoom; }
    qint64 closedForPeerLimitCount() const { return m_closedForPeerLimit; }
    qint64 refusedCount() const { return m_refused; }

signals:
    // A tracked connection's socket is gone. At most one emission is waiting at a time, so one may stand for
    // several ends.
    void connectionEnded();

private slots:
    void onConnectionEnded();

private:
    // Counts the open descriptors now; untracked: those among them that belong to no tracked connection yet
    // (a socket being admitted).
    void recount(int untracked);
    // Counts again when the last count is older than the recount interval.
    void recountIfStale(int untracked);
    int estimatedFree(int untracked) const;
    bool hasRoomFor(int untracked) const;
    // For a new connection whose descriptor has this number (-1: unknown), after closing `closed` others.
    bool hasRoomForNew(qintptr descriptor, int closed) const;
    bool closeOldestPreLogin();
    void closeOldestPreLoginOf(const QHostAddress &peer);
    void logClosing();

    std::shared_ptr<qtaux_network_impl::ConnectionRegistry> m_registry;
    int m_descriptorReserve = DefaultDescriptorReserve;
    int m_maxConnections = -1;
    int m_maxPreLoginConnectionsPerPeer = DefaultMaxPreLoginConnectionsPerPeer;
    int m_descriptorLimit;
    qint64 m_recountIntervalMsec = DefaultRecountIntervalMsec;
    // Open when the tracker was made, for the default maximum.
    int m_descriptorsAtStart;
    // Descriptors open at the last count that belonged to no tracked connection.
    int m_otherDescriptors = 0;
    QElapsedTimer m_sinceRecount;
    qint64 m_closedToMakeRoom = 0;
    qint64 m_closedForPeerLimit = 0;
    qint64 m_refused = 0;
    // Lines about closing and refusing are written at most once a minute, with what happened since the last one.
    QElapsedTimer m_sinceClosingLine;
    qint64 m_closedSinceLine = 0;
    QElapsedTimer m_sincePeerLimitLine;
    qint64 m_peerClosedSinceLine = 0;
};

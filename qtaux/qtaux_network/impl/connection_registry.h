#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace qtaux_network_impl {

// The connections a TcpConnectionTracker holds, in the order of their acceptance. The tracker works on it from its
// own thread; each connection's ticket, which lives with the socket on whatever thread the socket moves to, takes
// its entry out when the socket is destroyed and marks it logged in from the thread of the socket's owner. Every
// access holds the one mutex.
class ConnectionRegistry
{
public:
    ConnectionRegistry() = default;
    ConnectionRegistry(const ConnectionRegistry &) = delete;
    ConnectionRegistry &operator=(const ConnectionRegistry &) = delete;

    // Registers a connection that has not logged in; returns its serial.
    quint64 add(QObject *ticket, const QHostAddress &peer);
    // The connection's socket is gone; its descriptor with it.
    void remove(quint64 serial);
    void markLoggedIn(quint64 serial);

    // How far a connection that has not logged in has come: of those, the ones that got less far are closed first.
    enum Progress : int {
        // Nothing received yet.
        Silent,
        // Its first bytes named a protocol the port speaks.
        Spoken,
        // A valid protocol handshake.
        HandshakeDone,
        ProgressCount
    };
    // Raises the connection's progress; a lower one changes nothing.
    void markProgress(quint64 serial, Progress progress);

    // Asks a connection that has not logged in to close, of the given peer only when one is given: the oldest of
    // those that got least far; false when there is none. Its entry counts as
    // closing from now on: neither live nor its peer's any more, although its descriptor goes only when its
    // socket has been aborted on its own thread.
    bool closeOldestPreLogin(const QHostAddress *ofPeer = nullptr, QHostAddress *peer = nullptr,
                             qint64 *ageMsec = nullptr);

    // Entries that are not closing.
    int liveCount() const;
    // Every entry, closing ones too: the descriptors the connections may still hold.
    int entryCount() const;
    int preLoginCount(const QHostAddress &peer) const;
    bool isLoggedIn(quint64 serial) const;

    // The object told (by a queued call of its slot onConnectionEnded) when a connection has ended, at most one call
    // waiting at a time; null: nobody. Set and cleared on that object's thread.
    void setEndListener(QObject *listener);
    // Called by that slot: the next end is told again.
    void endNotificationTaken();

private:
    struct Entry
    {
        QObject *ticket = nullptr;
        QHostAddress peer;
        qint64 acceptedMsec = 0;
        bool loggedIn = false;
        Progress progress = Silent;
        bool closing = false;
    };

    // Serials of entries neither logged in nor closing, oldest first, apart by their progress.
    struct PreLogin
    {
        std::array<std::set<quint64>, ProgressCount> byProgress;

        int size() const;
        // The serial to close first, the oldest of those that got least far; 0 for none.
        quint64 first() const;
    };

    void forgetPreLogin(quint64 serial, const Entry &entry);

    mutable std::mutex m_mutex;
    quint64 m_nextSerial = 1;
    std::map<quint64, Entry> m_entries;
    PreLogin m_preLogin;
    QHash<QHostAddress, PreLogin> m_preLoginByPeer;
    int m_closingCount = 0;
    QObject *m_endListener = nullptr;
    bool m_endNotificationPending = false;
};

// Lives as a child of a tracked connection's socket and goes with it: its destruction ends the entry. Closes the
// socket on the socket's own thread when the tracker asks.
class ConnectionTicket : public QObject
{
    Q_OBJECT

public:
    ConnectionTicket(std::shared_ptr<ConnectionRegistry> registry, const QHostAddress &peer, QObject *socket);
    ~ConnectionTicket() override;

    const std::shared_ptr<ConnectionRegistry> &registry() const { return m_registry; }
    quint64 serial() const { return m_serial; }

    // On the ticket's thread.
    void closeConnection();

private:
    std::shared_ptr<ConnectionRegistry> m_registry;
    quint64 m_serial;
};

} // namespace qtaux_network_impl

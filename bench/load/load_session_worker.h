#pragma once

// What the load programs' worker threads share: a thread with one epoll set that logs its sessions in on
// LoadConnections of their own (a window of them at a time, or at a rate), answers the TLS and protocol handshakes,
// keeps the logged-in sessions alive with pings, gives up logins that take too long and counts what became of each
// session. What a worker does with its sessions once they are in is its own (the virtual functions).

#include "load_connection.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace client_server_protocol {
class NetworkMessage;
}

// The part of a worker's plan that the logins read; the driver writes it before it moves the phase on, and never
// while a phase runs.
struct SessionPlan
{
    quint16 port = 0;
    int loginWindow = 16; // logins in flight per worker
    // Logins at a rate instead: session k of all (k = its index in the worker times workers plus the worker's
    // index) connects at loginStartNs + k * loginPeriodNs, however many are still in flight; 0: by the window.
    qint64 loginPeriodNs = 0;
    qint64 loginStartNs = 0;
    qint64 loginTimeoutNs = 0; // a login that takes longer counts as failed
    qint64 pingIntervalNs = 0;
    int workers = 1;
    // The loopback addresses the sessions connect from, 127.0.0.1 and those after it, a session always from the
    // same one (as phones come from many addresses); 1: from 127.0.0.1, the system's choice.
    int sourceAddresses = 1;
};

class SessionWorker
{
public:
    SessionWorker(int index, SessionPlan *plan, SSL_CTX *context);
    virtual ~SessionWorker();

    int sessionCount() const { return int(m_sessions.size()); }

    void start();
    void join();

    // Progress, readable by the driver at any time.
    std::atomic<int> loginsDone{0};
    std::atomic<int> loggedIn{0};
    std::atomic<int> loginFailed{0};
    std::atomic<int> lost{0};

    // The room slot of each session that logged in; complete once loginsDone equals sessionCount().
    const std::vector<int> &loggedInRoomSlots() const { return m_loggedInRoomSlots; }
    qint64 loginNanoseconds() const { return m_lastLoginNs - m_firstLoginNs; }
    // Read after join(): each successful login's time from its connection to the answer.
    const std::vector<quint32> &loginMicros() const { return m_loginMicros; }

protected:
    enum class Stage { Waiting, Connecting, Handshake, Login, Ready, Failed, Lost };
    struct Session
    {
        QString userName;
        QString password;
        int roomSlot = -1;
        Stage stage = Stage::Waiting;
        LoadConnection connection;
        qint64 userId = -1;
        QByteArray userSessionId;
        qint64 loginStartNs = 0;
        qint64 nextPingNs = 0;
        qint64 nextReadMarkNs = 0;
        // The newest messages of others that arrived since the session's last read mark.
        QList<qint64> unread;
    };

    Session *addSession(const QString &userName, const QString &password, int roomSlot);

    // Once a turn, before the logins: false ends the thread.
    virtual bool beginTurn(qint64 now) = 0;
    // After the logins and the periodic look at the sessions: sends what is due and returns the time to wake up at
    // the latest (at most wakeNs).
    virtual qint64 sendTurn(qint64 now, qint64 wakeNs) = 0;
    // Whether a message of this type is worth decoding.
    virtual bool isWanted(int type) const = 0;
    // Every decoded message but the handshake and login answers, which this class handles.
    virtual void handleMessage(Session *session, const client_server_protocol::NetworkMessage &message) = 0;
    // After the handshake was answered: the login request (a desktop client's password login by default).
    virtual void sendLogin(Session *session);
    // The periodic look at a logged-in session, after its ping.
    virtual void periodicReady(Session *session, qint64 now);
    // A random offset in [0, bound] from the worker's own generator, to spread the sessions' timers.
    virtual qint64 randomOffset(qint64 bound) = 0;
    // How many payloads one read of a session brought.
    virtual void payloadsReceived(qsizetype count);

    void service(Session *session);
    void loginEnded(Session *session, bool success, const char *reason = nullptr);
    quint32 nextRequestId() { return ++m_lastRequestId; }

    int m_index;
    int m_epoll = -1;
    std::vector<std::unique_ptr<Session>> m_sessions;

private:
    void run();
    void startLogins(qint64 now);
    void periodic(qint64 now);
    void handle(Session *session, const QByteArray &payload);
    void handleLogin(Session *session, const client_server_protocol::NetworkMessage &message);
    void closed(Session *session);

    SessionPlan *m_plan;
    SSL_CTX *m_context;
    std::thread m_thread;

    size_t m_loginCursor = 0;
    int m_loginsInFlight = 0;
    int m_failuresShown = 0;
    qint64 m_firstLoginNs = 0;
    qint64 m_lastLoginNs = 0;
    std::vector<int> m_loggedInRoomSlots;
    std::vector<quint32> m_loginMicros;
    quint32 m_lastRequestId = 0;
};

// Nanoseconds of the monotonic clock, the same in every thread of the tool.
qint64 loadNowNs();

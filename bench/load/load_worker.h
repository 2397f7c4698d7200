#pragma once

// A thread of the load tool: its share of the sessions, each a LoadConnection, driven by one epoll set. The driver
// moves every worker through the same phases by one shared atomic; a worker logs its sessions in (a window of them
// at a time), keeps them alive with pings, sends its share of the messages on schedule, counts every delivery with
// its create-to-delivery time and sets read marks for what its sessions received.

#include "load_connection.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace client_server_protocol {
class NetworkMessage;
}

enum class LoadPhase { Login, Idle, Send, Drain, Stop };

// What every worker reads; the driver writes it before it moves the phase on, and never while a phase runs.
struct LoadPlan
{
    quint16 port = 0;
    int loginWindow = 16;                 // logins in flight per worker
    // Logins at a rate instead: session k of all (k = its index in the worker times workers plus the worker's
    // index) connects at loginStartNs + k * loginPeriodNs, however many are still in flight; 0: by the window.
    qint64 loginPeriodNs = 0;
    qint64 loginStartNs = 0;
    // How the sessions log in: the client type, and for a phone a push token of its own (a session the server
    // keeps across its restart). With resume, a session does not log in but joins the session id it was given.
    int clientType = 0;                   // ClientType::Windows when 0
    bool deviceTokens = false;
    bool resume = false;
    qint64 loginTimeoutNs = 0;            // a login that takes longer counts as failed
    qint64 pingIntervalNs = 0;
    qint64 readMarkIntervalNs = 0;        // 0: no read marks
    // The messages: message k (0 <= k < messageCount) is due at sendStartNs + k * messagePeriodNs and is sent by
    // worker k % workers.
    qint64 messageCount = 0;
    qint64 messagePeriodNs = 0;
    qint64 sendStartNs = 0;
    int workers = 1;
    // Per room slot, the sessions logged in (known once the logins are over): a message is due to all but its
    // author.
    std::vector<int> roomSessions;
    std::vector<qint64> roomIds; // per room slot
    std::atomic<LoadPhase> phase{LoadPhase::Login};
};

class LoadWorker
{
public:
    LoadWorker(int index, LoadPlan *plan, SSL_CTX *context);
    ~LoadWorker();

    void addSession(const QString &userName, const QString &password, int roomSlot,
                    const QByteArray &userSessionId = QByteArray());
    int sessionCount() const { return int(m_sessions.size()); }

    void start();
    void join();

    // Progress, readable by the driver at any time.
    std::atomic<int> loginsDone{0};
    std::atomic<int> loggedIn{0};
    std::atomic<int> loginFailed{0};
    std::atomic<int> lost{0};
    std::atomic<qint64> sent{0};
    std::atomic<qint64> unsent{0}; // due from a session that was no longer logged in
    std::atomic<qint64> created{0};
    std::atomic<qint64> createRefused{0};
    std::atomic<qint64> expectedDeliveries{0};
    std::atomic<qint64> delivered{0};
    std::atomic<qint64> readMarksSent{0};
    std::atomic<qint64> readMarksRefused{0};
    std::atomic<qint64> serverErrors{0};

    // The room slot of each session that logged in; complete once loginsDone equals sessionCount().
    const std::vector<int> &loggedInRoomSlots() const { return m_loggedInRoomSlots; }
    qint64 loginNanoseconds() const { return m_lastLoginNs - m_firstLoginNs; }
    // Read after join(): each logged-in session's user name and session id, and each successful login's time from
    // its connection to the answer.
    QList<std::pair<QString, QByteArray>> userSessionIds() const;
    const std::vector<quint32> &loginMicros() const { return m_loginMicros; }
    std::atomic<int> sessionsNotFound{0}; // resumes the server answered with no such session

    // The figures, read after join().
    struct SentMessage
    {
        int roomSlot = -1;
        qint64 sendNs = 0;
    };
    struct Delivery
    {
        int count = 0;
        qint64 maxLatencyNs = 0;
    };
    const QHash<qint64, SentMessage> &sentMessages() const { return m_sentMessages; }
    const QHash<qint64, Delivery> &deliveries() const { return m_deliveries; }
    const std::vector<quint32> &deliveryMicros() const { return m_deliveryMicros; }
    const std::vector<quint32> &createMicros() const { return m_createMicros; }

private:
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
        QList<qint64> unread;
    };

    void run();
    void startLogins(qint64 now);
    void periodic(qint64 now, LoadPhase phase);
    void sendDue(qint64 now);
    void service(Session *session);
    void handle(Session *session, const QByteArray &payload);
    void handleMessage(Session *session, const client_server_protocol::NetworkMessage &message);
    void loginEnded(Session *session, bool success, const char *reason = nullptr);
    void closed(Session *session);
    quint32 nextRequestId() { return ++m_lastRequestId; }

    int m_index;
    LoadPlan *m_plan;
    SSL_CTX *m_context;
    int m_epoll = -1;
    std::thread m_thread;
    std::vector<std::unique_ptr<Session>> m_sessions;
    std::mt19937 m_random;

    size_t m_loginCursor = 0;
    int m_loginsInFlight = 0;
    int m_failuresShown = 0;
    qint64 m_firstLoginNs = 0;
    qint64 m_lastLoginNs = 0;
    std::vector<int> m_loggedInRoomSlots;
    std::vector<quint32> m_loginMicros;

    std::vector<Session *> m_senders;
    qint64 m_nextMessage = -1; // the global number of this worker's next message
    quint32 m_lastRequestId = 0;
    QHash<quint32, qint64> m_pendingCreates; // request id -> message key

    QHash<qint64, SentMessage> m_sentMessages;
    QHash<qint64, Delivery> m_deliveries;
    std::vector<quint32> m_deliveryMicros;
    std::vector<quint32> m_createMicros;
};

// Nanoseconds of the monotonic clock, the same in every thread of the tool.
qint64 loadNowNs();

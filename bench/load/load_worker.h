#pragma once

// A thread of the load tool: its share of the sessions, each a LoadConnection, driven by one epoll set. The driver
// moves every worker through the same phases by one shared atomic; a worker logs its sessions in (a window of them
// at a time), keeps them alive with pings, sends its share of the messages on schedule, counts every delivery with
// its create-to-delivery time and sets read marks for what its sessions received.

#include "load_session_worker.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <random>
#include <utility>
#include <vector>

enum class LoadPhase { Login, Idle, Send, Drain, Stop };

// What every worker reads; the driver writes it before it moves the phase on, and never while a phase runs.
struct LoadPlan : SessionPlan
{
    // How the sessions log in: the client type, and for a phone a push token of its own (a session the server
    // keeps across its restart). With resume, a session does not log in but joins the session id it was given.
    int clientType = 0;                   // ClientType::Windows when 0
    bool deviceTokens = false;
    bool resume = false;
    qint64 readMarkIntervalNs = 0;        // 0: no read marks
    // The messages: message k (0 <= k < messageCount) is due at sendStartNs + k * messagePeriodNs and is sent by
    // worker k % workers.
    qint64 messageCount = 0;
    qint64 messagePeriodNs = 0;
    qint64 sendStartNs = 0;
    // Per room slot, the sessions logged in (known once the logins are over): a message is due to all but its
    // author.
    std::vector<int> roomSessions;
    std::vector<qint64> roomIds; // per room slot
    std::atomic<LoadPhase> phase{LoadPhase::Login};
};

class LoadWorker : public SessionWorker
{
public:
    LoadWorker(int index, LoadPlan *plan, SSL_CTX *context);
    ~LoadWorker() override;

    void addSession(const QString &userName, const QString &password, int roomSlot,
                    const QByteArray &userSessionId = QByteArray());

    // Progress, readable by the driver at any time.
    std::atomic<qint64> sent{0};
    std::atomic<qint64> unsent{0}; // due from a session that was no longer logged in
    std::atomic<qint64> created{0};
    std::atomic<qint64> createRefused{0};
    std::atomic<qint64> expectedDeliveries{0};
    std::atomic<qint64> delivered{0};
    std::atomic<qint64> readMarksSent{0};
    std::atomic<qint64> readMarksRefused{0};
    std::atomic<qint64> serverErrors{0};

    // Read after join(): each logged-in session's user name and session id.
    QList<std::pair<QString, QByteArray>> userSessionIds() const;
    std::atomic<int> sessionsNotFound{0}; // resumes the server answered with no such session

    // The figures, read after join().
    struct SentMessage
    {
        int roomSlot = -1;
        qint64 sendNs = 0;
        qint64 createAnsweredNs = 0; // when the create's response came (0: none came)
    };
    struct Delivery
    {
        int count = 0;
        qint64 maxLatencyNs = 0;
    };
    const QHash<qint64, SentMessage> &sentMessages() const { return m_sentMessages; }
    const QHash<qint64, Delivery> &deliveries() const { return m_deliveries; }
    const std::vector<quint32> &deliveryMicros() const { return m_deliveryMicros; }
    // Beside each of deliveryMicros, the tenth of a second of the sending phase in which it arrived.
    const std::vector<quint16> &deliveryTenths() const { return m_deliveryTenths; }
    const std::vector<quint32> &createMicros() const { return m_createMicros; }

private:
    bool beginTurn(qint64 now) override;
    qint64 sendTurn(qint64 now, qint64 wakeNs) override;
    bool isWanted(int type) const override;
    void handleMessage(Session *session, const client_server_protocol::NetworkMessage &message) override;
    void sendLogin(Session *session) override;
    void periodicReady(Session *session, qint64 now) override;
    qint64 randomOffset(qint64 bound) override;
    void sendDue(qint64 now);

    LoadPlan *m_plan;
    std::mt19937 m_random;
    LoadPhase m_phase = LoadPhase::Login; // of this turn
    LoadPhase m_lastPhase = LoadPhase::Login;

    std::vector<Session *> m_senders;
    qint64 m_nextMessage = -1; // the global number of this worker's next message
    QHash<quint32, qint64> m_pendingCreates; // request id -> message key

    QHash<qint64, SentMessage> m_sentMessages;
    QHash<qint64, Delivery> m_deliveries;
    std::vector<quint32> m_deliveryMicros;
    std::vector<quint16> m_deliveryTenths;
    std::vector<quint32> m_createMicros;
};

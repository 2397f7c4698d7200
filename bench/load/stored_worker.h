#pragma once

// A thread of the stored-messages load: its share of the sessions, each logged in on a LoadConnection of its own
// and driven by one epoll set. Once the driver moves the phase to Send, the worker sends its share of a schedule of
// requests (request k is due at sendStartNs + k * periodNs and belongs to worker k % workers): pages of a room's
// history, message creates and read marks, each from one of its sessions into that session's room, and takes the
// time from each request to its response, per kind.

#include "load_session_worker.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <random>
#include <vector>

enum class StoredPhase { Login, Idle, Send, Drain, Stop };

enum class StoredRequestKind { Page = 0, Create = 1, ReadMark = 2 };
constexpr int kStoredRequestKinds = 3;

// What the tool knows of one room of the database before the server starts.
struct StoredRoom
{
    qint64 roomId = -1;
    qint64 messageCount = 0;
    qint64 firstTextMessageId = 0;
    qint64 lastTextMessageId = 0;
    // A sample of the room's top-level messages, to page back from, and of those with a discussion.
    std::vector<qint64> topLevelSample;
    std::vector<qint64> discussionParents;
    // A sample of all the room's message ids, for read marks of older messages.
    std::vector<qint64> messageSample;
};

// What every worker reads; the driver writes it before it moves the phase on, and never while a phase runs.
struct StoredPlan : SessionPlan
{
    StoredPlan() { loginWindow = 8; }

    qint64 requestCount = 0;
    qint64 periodNs = 0;
    qint64 sendStartNs = 0;
    // The answers to requests sent before sendStartNs + warmUpNs are counted apart: the first requests of each
    // room find the server's caches cold.
    qint64 warmUpNs = 0;
    // Shares of the request kinds, summing to 1 (page, create, read mark).
    double shares[kStoredRequestKinds] = {1.0 / 3, 1.0 / 3, 1.0 / 3};
    int pageSize = 50;
    // Among the pages: the share that starts at the newest message, and the share of a discussion's messages;
    // the rest start at a random point of the room's history.
    double latestPageShare = 0.3;
    double discussionPageShare = 0.2;
    int readMarkIds = 5;
    std::vector<StoredRoom> rooms;
    std::atomic<StoredPhase> phase{StoredPhase::Login};
};

class StoredWorker : public SessionWorker
{
public:
    StoredWorker(int index, StoredPlan *plan, SSL_CTX *context);
    ~StoredWorker() override;

    void addSession(const QString &userName, const QString &password, int roomSlot)
    {
        SessionWorker::addSession(userName, password, roomSlot);
    }

    // Progress, readable by the driver at any time.
    std::atomic<qint64> sent{0};
    std::atomic<qint64> answered{0};
    std::atomic<qint64> refused{0};
    std::atomic<qint64> unsent{0};
    std::atomic<qint64> serverErrors{0};
    std::atomic<qint64> eventsReceived{0};

    // The figures, read after join(): per kind, the response times in microseconds (of the requests sent during
    // the warm-up and after it) and the messages in the pages.
    const std::vector<quint32> &responseMicros(StoredRequestKind kind) const { return m_responseMicros[int(kind)]; }
    const std::vector<quint32> &warmUpMicros(StoredRequestKind kind) const { return m_warmUpMicros[int(kind)]; }
    // All kinds together, by the second of the run in which the request was sent.
    const std::vector<std::vector<quint32>> &microsBySecond() const { return m_microsBySecond; }
    qint64 sentOfKind(StoredRequestKind kind) const { return m_sentByKind[int(kind)]; }
    qint64 pageMessages() const { return m_pageMessages; }
    qint64 emptyPages() const { return m_emptyPages; }

private:
    struct Pending
    {
        StoredRequestKind kind = StoredRequestKind::Page;
        qint64 sendNs = 0;
    };

    bool beginTurn(qint64 now) override;
    qint64 sendTurn(qint64 now, qint64 wakeNs) override;
    bool isWanted(int type) const override;
    void handleMessage(Session *session, const client_server_protocol::NetworkMessage &message) override;
    qint64 randomOffset(qint64 bound) override;
    void payloadsReceived(qsizetype count) override;
    void sendDue(qint64 now);
    void sendRequest(Session *session, StoredRequestKind kind);
    StoredRequestKind kindOf(qint64 key) const;
    void answer(quint32 requestId, bool ok);

    StoredPlan *m_plan;
    std::mt19937_64 m_random;
    StoredPhase m_phase = StoredPhase::Login; // of this turn
    StoredPhase m_lastPhase = StoredPhase::Login;

    std::vector<Session *> m_senders;
    qint64 m_nextRequest = -1; // the global number of this worker's next request
    QHash<quint32, Pending> m_pending;

    std::vector<quint32> m_responseMicros[kStoredRequestKinds];
    std::vector<quint32> m_warmUpMicros[kStoredRequestKinds];
    std::vector<std::vector<quint32>> m_microsBySecond;
    qint64 m_sentByKind[kStoredRequestKinds] = {};
    qint64 m_pageMessages = 0;
    qint64 m_emptyPages = 0;
};

#pragma once

// A thread of clients that misbehave while the well-behaved ones (LoadWorker) send and receive. It follows the
// same phases (LoadPlan::phase): it logs its sessions in while the others do, and once sending starts each
// session does what its role says until the phase ends:
// - a staller stops reading its socket: silent (nothing more at all), pinging (keeps the server's ping time-out
//   away) or greedy (also asks for large answers it never reads);
// - a garbage session stays logged in and every few seconds sends a burst of one kind of garbage followed by a
//   ping, and waits for the ping's answer;
// - a garbage connection never logs in: it connects again and again, sending bytes that are no TLS, a compressed
//   payload before its handshake, garbage frames before its handshake, or the start of a frame of the largest
//   size, and sees whether the server still answers a ping or ends the connection;
// - an uploader creates a message with an attachment, sends part of the file and disconnects in the middle of the
//   upload (after an answered chunk, with chunks in flight, or inside a chunk's frame), then logs in again;
// - the pre-login floods never log in and connect again whenever the server ends them: a partial frame sends
//   most of a frame of the largest size right after TLS and then one byte now and then, an idle pre-login
//   connection makes the protocol handshake and pings, and a compressed flood makes the handshake and sends
//   small compressed frames that inflate to nearly the frame limit, each followed by a ping whose answer it
//   waits for. Each kind connects from an address of its own (MisbehaviourSettings::floodSourceHost).

#include "load_connection.h"
#include "load_worker.h"
#include "misbehaving_garbage.h"

#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

enum class MisbehaviourRole { SilentStaller, PingingStaller, GreedyStaller, GarbageSession, GarbageConnection, Uploader,
                              PartialFrame, PreLoginIdle, CompressedFlood, Count };

const char *misbehaviourRoleName(MisbehaviourRole role);
// The roles that log in (the others are connections without a user).
bool logsIn(MisbehaviourRole role);

// The pre-login floods, in the order of their figures.
constexpr std::array<MisbehaviourRole, 3> kFloodRoles{MisbehaviourRole::PartialFrame, MisbehaviourRole::PreLoginIdle,
                                                      MisbehaviourRole::CompressedFlood};
// The index of a flood role in kFloodRoles, -1 for the others.
int floodIndex(MisbehaviourRole role);

enum class ConnectionGarbage { PlainBytes, CompressedBeforeHandshake, FramesBeforeHandshake, PartialLargestFrame,
                               Count };

const char *connectionGarbageName(ConnectionGarbage kind);

enum class UploadBreak { AfterAnsweredChunk, WithChunksInFlight, InsideChunkFrame, Count };

const char *uploadBreakName(UploadBreak kind);

struct MisbehaviourSettings
{
    qint64 garbagePeriodNs = 2'000'000'000;    // between a garbage session's bursts
    qint64 answerTimeoutNs = 5'000'000'000;    // how long a ping's answer may take before it counts as missing
    qint64 stallerPingPeriodNs = 20'000'000'000; // a pinging staller's pings, well inside the server's time-out
    qint64 greedyPeriodNs = 10'000'000;        // a greedy staller's requests
    int greedyUserIds = 1000;                  // user ids each greedy request asks for (answered uncompressed)
    int greedyMaxRequests = 8000;
    qint64 uploadSize = 1 << 20;
    qint64 uploadChunk = 64 << 10;
    qint64 uploadPauseNs = 1'000'000'000;      // between an uploader's disconnect and its next login
    int uploadMaxCycles = 50;
    // The pre-login floods: the first of three consecutive addresses they connect from (IPv4, host order; one
    // for each kind, in the order of kFloodRoles), 0 for the system's choice.
    quint32 floodSourceHost = 0;
    qint64 floodPauseNs = 1'000'000'000;       // between the server's end of a flood connection and the next
    qint32 partialFrameLength = 8 << 20;       // the length a partial frame declares
    qint32 partialFrameSent = 7 << 20;         // the bytes of it sent at once
    qint64 tricklePeriodNs = 10'000'000'000;   // between the single bytes that follow
    qint64 compressedPeriodNs = 100'000'000;   // between a compressed flood's frames (each after the last answer)
};

class MisbehavingWorker
{
public:
    MisbehavingWorker(int index, LoadPlan *plan, const MisbehaviourSettings &settings, SSL_CTX *context);
    ~MisbehavingWorker();

    void addSession(const QString &userName, const QString &password, int roomSlot, MisbehaviourRole role);
    int loginCount() const { return m_loginCount; }

    void start();
    void join();

    // Progress, readable at any time.
    std::atomic<int> loginsDone{0};
    std::atomic<int> loginFailed{0};
    std::atomic<int> stalled{0};
    // Partial-frame connections whose first connection the server has ended.
    std::atomic<int> partialFramesEnded{0};

    // The stalled connections by the local port of each (published once they stop reading), for the driver's
    // look at the server's side of each.
    struct StalledConnection
    {
        quint16 localPort = 0;
        MisbehaviourRole role = MisbehaviourRole::SilentStaller;
        qint64 stalledNs = 0;
    };
    std::vector<StalledConnection> stalledConnections() const;

    // The figures, read after join().
    struct Figures
    {
        // Per role: sessions, and connections of the role that the server ended (seen by the client).
        std::array<int, int(MisbehaviourRole::Count)> sessions{};
        std::array<int, int(MisbehaviourRole::Count)> closedByServer{};
        qint64 greedyRequests = 0;
        qint64 stallerPings = 0;
        // Garbage sessions, per kind: bursts sent, pings answered in time, answered only after the next bytes
        // arrived, never answered, connection ended by the server.
        struct Burst
        {
            qint64 sent = 0, answered = 0, answeredLate = 0, unanswered = 0, closed = 0;
            qint64 maxAnswerNs = 0;
        };
        std::array<Burst, int(GarbageKind::Count)> bursts{};
        // Garbage connections, per kind: attempts, ping answered, the server ended it, neither in time; a
        // compressed ping answered before the handshake (the server inflates up to a small bound
        // before login, so a small one is answered like any other).
        struct Attempt
        {
            qint64 tried = 0, answered = 0, closed = 0, silent = 0, compressedAnswered = 0;
        };
        std::array<Attempt, int(ConnectionGarbage::Count)> attempts{};
        // Uploads: attachments created, chunks answered, breaks per kind, logins again, refusals.
        qint64 uploadsStarted = 0, chunksAnswered = 0, chunkErrors = 0, uploadRefusals = 0, uploadTimeouts = 0,
               relogins = 0, reloginFailures = 0;
        std::array<qint64, int(UploadBreak::Count)> breaks{};
        // Pre-login floods, per kind (kFloodRoles): connections tried, ended by the server before their TLS
        // handshake was through (refused) and after it (with how long each was open, in ms, which percentile() gives in s), still open at the
        // end; pings sent, answered (the slowest answer) and not answered in time; compressed frames sent.
        struct Flood
        {
            qint64 tried = 0, refused = 0, closed = 0, held = 0;
            qint64 pings = 0, answered = 0, unanswered = 0, maxAnswerNs = 0, compressedFrames = 0;
            std::vector<quint32> openMsBeforeClose;
        };
        std::array<Flood, kFloodRoles.size()> floods{};
    };
    const Figures &figures() const { return m_figures; }

private:
    enum class Stage { Waiting, Handshake, Login, Ready, Stalled, Pause, Closed, Failed };
    enum class UploadStep { None, Message, Attachment, Checksum, Chunks };
    struct Session
    {
        QString userName;
        QString password;
        int roomSlot = -1;
        MisbehaviourRole role = MisbehaviourRole::SilentStaller;
        Stage stage = Stage::Waiting;
        LoadConnection connection;
        qint64 stageStartNs = 0;
        qint64 nextActionNs = 0;
        bool relogin = false;
        int cycle = 0;
        // A ping whose answer is awaited (garbage sessions and connections).
        quint32 awaitedPing = 0;
        quint32 compressedPing = 0;
        qint64 awaitSinceNs = 0;
        bool nudged = false;
        int kind = 0;
        // The upload under way.
        UploadStep step = UploadStep::None;
        quint32 awaitedRequest = 0;
        qint64 attachmentId = 0;
        qint64 offset = 0;
        int chunksInFlight = 0;
        int greedyRequests = 0;
        bool floodEndedOnce = false;
    };

    void run();
    void startLogins(qint64 now);
    void connect(Session *session, qint64 now, bool tls);
    void beginMisbehaving(qint64 now);
    void act(Session *session, qint64 now);
    void service(Session *session, quint32 events);
    void handle(Session *session, const QByteArray &payload, qint64 now);
    void loginEnded(Session *session, bool success, const char *reason = nullptr);
    void serverClosed(Session *session, qint64 now);
    void drop(Session *session, bool abortive);
    void watch(Session *session, bool reading);

    void garbageBurst(Session *session, qint64 now);
    void garbageConnection(Session *session, qint64 now);
    void garbageConnectionEnded(Session *session, qint64 now, bool answered, bool closed);
    void flood(Session *session, qint64 now);
    void floodConnect(Session *session, qint64 now);
    void floodEnded(Session *session, qint64 now);
    void uploadStep(Session *session, qint64 now);
    void breakUpload(Session *session, qint64 now, UploadBreak kind);
    void sendChunk(Session *session);
    // Writes what is queued without reading.
    void flush(Session *session);

    int m_index;
    LoadPlan *m_plan;
    MisbehaviourSettings m_settings;
    SSL_CTX *m_context;
    int m_epoll = -1;
    std::thread m_thread;
    std::vector<std::unique_ptr<Session>> m_sessions;
    std::mt19937 m_random;
    int m_loginCount = 0;
    size_t m_loginCursor = 0;
    int m_loginsInFlight = 0;
    int m_failuresShown = 0;
    bool m_misbehaving = false;
    QByteArray m_chunkData;
    QByteArray m_partialFrame; // made when the first partial-frame connection needs it
    QByteArray m_fileChecksum;

    mutable std::mutex m_stalledMutex;
    std::vector<StalledConnection> m_stalled;
    Figures m_figures;
};

/*
 * Runs one thread that drives many client sessions through an epoll loop, first logging them in
 * and then letting each misbehave in the way of its role. Timed work starts in act(), once per
 * tick; socket events go to service(), which passes whole payloads to handle() and the server's
 * end of a connection to serverClosed(). A session's stage decides what an event means, and its
 * awaited ping or request id decides which answer counts. Sessions are added before start(), since
 * the thread walks their list without a lock. The results gather in m_figures, also without a
 * lock, while the atomics and the mutex-guarded list of stalled connections serve other threads
 * during the run.
 */
#include "misbehaving_worker.h"

#include "append_attachment_chunk_request.h"
#include "append_attachment_chunk_response.h"
#include "client_type.h"
#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "data_frame.h"
#include "handshake_request.h"
#include "handshake_response.h"
#include "login_request.h"
#include "login_response.h"
#include "network_message.h"
#include "tcp_ping_request.h"
#include "tcp_ping_response.h"
#include "set_attachment_file_checksum_request.h"
#include "users_by_user_ids_request.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <sys/epoll.h>
#include <unistd.h>

using namespace client_server_protocol;

namespace {

constexpr qint32 kProtocolVersion = 21;
// 20 ms between two passes of act(), so a deadline kept there can be noticed about one tick late.
constexpr qint64 kTickNs = 20'000'000;
// 30 s for a single answer, not for a whole upload: awaitSinceNs starts anew with each request of
// the upload.
constexpr qint64 kUploadAnswerTimeoutNs = 30'000'000'000;
constexpr qint64 kConnectionPauseNs = 200'000'000;

// The type of a payload, also under the compressed mark; -1 when too short.
int payloadType(const QByteArray &payload)
{
    if (payload.size() < 2)
        return -1;
    // The size test above has to come first, because this reads two bytes straight from the
    // buffer; the compressed form needs four for the same reason.
    const int type = qFromLittleEndian<quint16>(payload.constData());
    if (type != NetworkMessageType::NetworkMessageWithCompressedArgsDataMark)
        return type;
    return payload.size() < 4 ? -1 : qFromLittleEndian<quint16>(payload.constData() + 2);
}

// The types of a current desktop client; without compression the server's answers take their full size.
HandshakeRequest handshakeRequest(quint32 requestId, bool compression = true)
{
    QList<NetworkMessageType> types = NetworkMessageType::allTypes().values();
    if (!compression)
        types.removeAll(NetworkMessageType(NetworkMessageType::NetworkMessageWithCompressedArgsDataMark));
    return HandshakeRequest(requestId, kProtocolVersion, HostPort(), types);
}

TcpPingRequest pingRequest(quint32 requestId)
{
    return TcpPingRequest(requestId, QDateTime::currentMSecsSinceEpoch(), 0);
}

} // namespace

const char *misbehaviourRoleName(MisbehaviourRole role)
{
    switch (role) {
    case MisbehaviourRole::SilentStaller: return "staller, silent";
    case MisbehaviourRole::PingingStaller: return "staller, pinging";
    case MisbehaviourRole::GreedyStaller: return "staller, greedy";
    case MisbehaviourRole::GarbageSession: return "garbage session";
    case MisbehaviourRole::GarbageConnection: return "garbage connection";
    case MisbehaviourRole::Uploader: return "broken upload";
    case MisbehaviourRole::PartialFrame: return "part of an 8 MiB frame, then a trickle";
    case MisbehaviourRole::PreLoginIdle: return "handshake and pings, no login";
    case MisbehaviourRole::CompressedFlood: return "compressed 8 MiB frames, no login";
    case MisbehaviourRole::Count: break;
    }
    return "?";
}

// Whatever is neither a garbage connection nor listed in kFloodRoles logs in, so a new role
// without a login has to be added to that list or named here.
bool logsIn(MisbehaviourRole role)
{
    return role != MisbehaviourRole::GarbageConnection && floodIndex(role) < 0;
}

// The position in kFloodRoles is both the index into m_figures.floods and the offset added to the
// source address in connect(), so reordering the list moves both.
int floodIndex(MisbehaviourRole role)
{
    const auto found = std::find(kFloodRoles.cbegin(), kFloodRoles.cend(), role);
    return found == kFloodRoles.cend() ? -1 : int(found - kFloodRoles.cbegin());
}

const char *connectionGarbageName(ConnectionGarbage kind)
{
    switch (kind) {
    case ConnectionGarbage::PlainBytes: return "bytes that are no TLS";
    case ConnectionGarbage::CompressedBeforeHandshake: return "compressed before handshake";
    case ConnectionGarbage::FramesBeforeHandshake: return "garbage before handshake";
    case ConnectionGarbage::PartialLargestFrame: return "part of an 8 MiB frame";
    case ConnectionGarbage::Count: break;
    }
    return "?";
}

const char *uploadBreakName(UploadBreak kind)
{
    switch (kind) {
    case UploadBreak::AfterAnsweredChunk: return "after an answered chunk (reset)";
    case UploadBreak::WithChunksInFlight: return "with chunks in flight (FIN)";
    case UploadBreak::InsideChunkFrame: return "inside a chunk's frame (reset)";
    case UploadBreak::Count: break;
    }
    return "?";
}

// The seed depends on the index alone, so a worker draws the same sequence in each run: index 0 is
// seeded with 3, index 1 with 104732.
MisbehavingWorker::MisbehavingWorker(int index, LoadPlan *plan, const MisbehaviourSettings &settings,
                                     SSL_CTX *context)
    : m_index(index)
    , m_plan(plan)
    , m_settings(settings)
    , m_context(context)
    , m_random(quint32(index) * 104729u + 3u)
{
    m_chunkData = randomBytes(int(m_settings.uploadChunk), m_random);
    // The whole file is the chunk over and over; its checksum opens an upload.
    QCryptographicHash file(QCryptographicHash::Sha1);
    // Hashes the same pieces that sendChunk() would cut: a file of 10 bytes with a chunk of 4
    // gives 4, 4 and 2. The chunk size has to be positive, or the offset would not advance.
    for (qint64 offset = 0; offset < m_settings.uploadSize; offset += m_settings.uploadChunk)
        file.addData(QByteArrayView(m_chunkData).first(std::min(m_settings.uploadChunk, m_settings.uploadSize - offset)));
    m_fileChecksum = file.result();
}

// Waits for the thread, which leaves its loop only in phase Stop; the plan has to reach that phase
// before a started worker is destroyed. The epoll descriptor is closed after that, when nobody
// waits on it any more.
MisbehavingWorker::~MisbehavingWorker()
{
    join();
    if (m_epoll >= 0)
        ::close(m_epoll);
}

void MisbehavingWorker::addSession(const QString &userName, const QString &password, int roomSlot,
                                   MisbehaviourRole role)
{
    auto session = std::make_unique<Session>();
    session->userName = userName;
    session->password = password;
    session->roomSlot = roomSlot;
    session->role = role;
    ++m_figures.sessions[size_t(role)];
    // The count is raised before the insertion below, which is why that uses the count minus one:
    // with two sessions already logging in it becomes 3 and the new one lands at index 2, behind
    // them and ahead of those that do not log in.
    if (logsIn(role))
        ++m_loginCount;
    // The sessions that log in come first, so that the login cursor meets only them.
    if (!logsIn(role))
        m_sessions.push_back(std::move(session));
    else
        m_sessions.insert(m_sessions.begin() + m_loginCount - 1, std::move(session));
}

// The epoll descriptor has to exist before the thread does, since run() registers sockets with it
// at once. The thread keeps a pointer to this object, which therefore must stay where it is until
// join().
void MisbehavingWorker::start()
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_thread = std::thread([this] { run(); });
}

void MisbehavingWorker::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

// Returns a copy made under the lock, so it can be called while the worker is still adding
// entries.
std::vector<MisbehavingWorker::StalledConnection> MisbehavingWorker::stalledConnections() const
{
    const std::lock_guard lock(m_stalledMutex);
    return m_stalled;
}

void MisbehavingWorker::run()
{
    epoll_event events[256];
    qint64 nextTick = 0;
    for (;;) {
        // Read once per round, so both decisions below rest on the same phase.
        const LoadPhase phase = m_plan->phase.load(std::memory_order_acquire);
        if (phase == LoadPhase::Stop)
            break;
        const qint64 now = loadNowNs();
        // Drain is accepted as well, for a worker that did not come round while the phase was
        // Send. The flag makes the switch happen once.
        if ((phase == LoadPhase::Send || phase == LoadPhase::Drain) && !m_misbehaving)
            beginMisbehaving(now);
        // Called in each round rather than once per tick, so a slot freed by a finished login is
        // filled without waiting for the tick.
        startLogins(now);
        if (now >= nextTick) {
            for (const auto &session : m_sessions)
                act(session.get(), now);
            nextTick = now + kTickNs;
        }
        // Rounds up to whole milliseconds: 1.5 ms left becomes 2, and a single nanosecond becomes
        // 1 instead of a 0 that would spin. The upper bound of 20 ms also limits how long a change
        // of phase goes unnoticed on a quiet worker.
        const int timeoutMs = int(std::clamp<qint64>((nextTick - loadNowNs() + 999'999) / 1'000'000, 0, 20));
        // A failed or interrupted wait returns -1, the loop below then does nothing and the next
        // round tries again.
        const int count = ::epoll_wait(m_epoll, events, 256, timeoutMs);
        for (int i = 0; i < count; ++i)
            service(static_cast<Session *>(events[i].data.ptr), events[i].events);
    }
    for (const auto &session : m_sessions) {
        const int flood = floodIndex(session->role);
        // Counts the flood connections that the server still tolerates at the end. It has to look
        // before close(), after which the connection no longer counts as open.
        if (flood >= 0 && session->stage == Stage::Ready && session->connection.isOpen())
            ++m_figures.floods[size_t(flood)].held;
        session->connection.close();
    }
}

// Edge-triggered, so a socket that simply stays writable does not wake the loop in each round.
// Without reading, EPOLLIN is left out, but EPOLLRDHUP remains and the kernel reports EPOLLHUP and
// EPOLLERR unasked, which is how a stalled session notices its end.
void MisbehavingWorker::watch(Session *session, bool reading)
{
    epoll_event event{};
    event.events = EPOLLOUT | EPOLLET | EPOLLRDHUP | (reading ? EPOLLIN : 0u);
    event.data.ptr = session;
    // The change fails for a socket not yet in the set, and then it is added, so one method serves
    // both new connections and a switch of flags. A successful change also makes epoll report a
    // readiness that is already there once more.
    if (::epoll_ctl(m_epoll, EPOLL_CTL_MOD, session->connection.fd(), &event) != 0)
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, session->connection.fd(), &event);
}

// Clears what belonged to the previous connection and opens a new one. On success the stage is
// left to the caller, which sets it before service() can deliver an answer; on failure it is
// Failed, and each caller turns that into its own kind of retry or final end.
void MisbehavingWorker::connect(Session *session, qint64 now, bool tls)
{
    session->stageStartNs = now;
    // Zero means that no ping is awaited; the ids of a connection count up from 1.
    session->awaitedPing = 0;
    session->compressedPing = 0;
    session->step = UploadStep::None;
    const int flood = floodIndex(session->role);
    const quint32 source = flood >= 0 && m_settings.floodSourceHost != 0 ? m_settings.floodSourceHost + quint32(flood)
                                                                         : 0;
    if (!session->connection.open(tls ? m_context : nullptr, m_plan->port, source)) {
        session->stage = Stage::Failed;
        return;
    }
    watch(session, true);
}

void MisbehavingWorker::drop(Session *session, bool abortive)
{
    // Taken out of the epoll set while the descriptor is still valid; after close() its number
    // could already belong to another socket.
    if (session->connection.fd() >= 0)
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, session->connection.fd(), nullptr);
    session->connection.close(abortive);
}

// Keeps at most loginWindow first logins under way. The cursor only moves forward, so a session
// gets its first login here once; an uploader's later logins come from act() and do not pass
// through the window.
void MisbehavingWorker::startLogins(qint64 now)
{
    while (m_loginCursor < size_t(m_loginCount) && m_loginsInFlight < m_plan->loginWindow) {
        Session *session = m_sessions[m_loginCursor++].get();
        ++m_loginsInFlight;
        connect(session, now, true);
        // loginEnded() gives the slot back, so a failed socket does not block the logins behind
        // it.
        if (session->stage == Stage::Failed) {
            loginEnded(session, false, "no socket");
            continue;
        }
        // Set before service(), because handle() ignores a handshake answer in any other stage.
        session->stage = Stage::Handshake;
        session->connection.send(handshakeRequest(session->connection.nextRequestId(),
                                                  session->role != MisbehaviourRole::GreedyStaller));
        // Gets the connection going now instead of waiting for the first epoll event. EPOLLOUT
        // stands for an event without any sign of a hang-up.
        service(session, EPOLLOUT);
    }
}

// The common end of a login, whether by answer, refusal, time-out or a closed connection. First
// logins and relogins are counted apart, because only the first ones hold a slot of the window and
// are reported through the atomics.
void MisbehavingWorker::loginEnded(Session *session, bool success, const char *reason)
{
    // At most five lines per worker, so that a server refusing everybody does not flood the
    // output.
    if (!success && m_failuresShown < 5) {
        ++m_failuresShown;
        std::fprintf(stderr, "login of %s (%s) failed: %s\n", qPrintable(session->userName),
                     misbehaviourRoleName(session->role), reason ? reason : "?");
    }
    if (session->relogin) {
        ++(success ? m_figures.relogins : m_figures.reloginFailures);
    } else {
        --m_loginsInFlight;
        // The failure is added before the release on loginsDone, so a thread that reads loginsDone
        // with acquire also sees the failures among the logins it counts. Failed logins count as
        // done too.
        if (!success)
            loginFailed.fetch_add(1, std::memory_order_relaxed);
        loginsDone.fetch_add(1, std::memory_order_release);
    }
    if (success) {
        session->stage = Stage::Ready;
        // After a first login this time is used for the first keep-alive ping, and
        // beginMisbehaving() replaces it later; after a relogin the uploader may start on the next
        // tick.
        session->nextActionNs = loadNowNs() + (session->relogin ? 0 : m_settings.uploadPauseNs);
        return;
    }
    drop(session, false);
    // An uploader that cannot log in again tries once more after its pause; one that never logged in stays out.
    session->stage = session->relogin ? Stage::Pause : Stage::Failed;
    session->nextActionNs = loadNowNs() + m_settings.uploadPauseNs;
}

void MisbehavingWorker::beginMisbehaving(qint64 now)
{
    m_misbehaving = true;
    // Up to one second, drawn per session, so that the sessions do not all start in the same
    // instant.
    std::uniform_int_distribution<qint64> spread(0, 1'000'000'000);
    for (const auto &owned : m_sessions) {
        Session *session = owned.get();
        if (!logsIn(session->role)) {
            session->stage = Stage::Pause;
            session->nextActionNs = now + spread(m_random);
            continue;
        }
        // Sessions whose login has not succeeded get no starting time here.
        if (session->stage != Stage::Ready)
            continue;
        switch (session->role) {
        case MisbehaviourRole::SilentStaller:
        case MisbehaviourRole::PingingStaller:
        case MisbehaviourRole::GreedyStaller: {
            // The last ping of a silent one starts the server's time-out for it here.
            session->connection.send(pingRequest(session->connection.nextRequestId()));
            // The stage has to change before service() is called below, or that call would still
            // read from the socket.
            session->stage = Stage::Stalled;
            session->stageStartNs = now;
            // A pinging staller waits a full period, since a ping has just been queued. For the
            // others the draw is divided by ten: 500 ms becomes 50 ms.
            session->nextActionNs = now + (session->role == MisbehaviourRole::PingingStaller
                                                 ? m_settings.stallerPingPeriodNs
                                                 : spread(m_random) / 10);
            watch(session, false);
            service(session, EPOLLOUT);
            {
                // The lock covers the insertion alone and is not held during socket work. The
                // local port recorded here lets a reader of the list find the server's side of the
                // connection.
                const std::lock_guard lock(m_stalledMutex);
                m_stalled.push_back(StalledConnection{session->connection.localPort(), session->role, now});
            }
            stalled.fetch_add(1, std::memory_order_relaxed);
            break;
        }
        case MisbehaviourRole::GarbageSession:
            // Spread over two seconds, twice as wide as for the uploaders.
            session->nextActionNs = now + spread(m_random) * 2;
            break;
        case MisbehaviourRole::Uploader:
            session->nextActionNs = now + spread(m_random);
            break;
        default:
            break;
        }
    }
}

// The login time-out comes first because it applies in both phases of the run, to relogins as
// well. Before misbehaviour begins, keep-alive pings are the only other work; afterwards the role
// decides.
void MisbehavingWorker::act(Session *session, qint64 now)
{
    if ((session->stage == Stage::Handshake || session->stage == Stage::Login)
        && now - session->stageStartNs > m_plan->loginTimeoutNs) {
        loginEnded(session, false, "timed out");
        return;
    }
    if (!m_misbehaving) {
        // Sessions that logged in early wait for the others, which can take longer than the server's ping
        // time-out on a busy machine: a ping now and then keeps them until they begin to misbehave.
        if (session->stage == Stage::Ready && now >= session->nextActionNs) {
            session->connection.send(pingRequest(session->connection.nextRequestId()));
            session->nextActionNs = now + m_settings.stallerPingPeriodNs;
            service(session, EPOLLOUT);
        }
        return;
    }
    switch (session->role) {
    case MisbehaviourRole::SilentStaller:
        return;
    case MisbehaviourRole::PingingStaller:
        // The pings go out although their answers are left unread, so the client looks alive to a
        // server that judges by incoming data while the outgoing data piles up.
        if (session->stage == Stage::Stalled && now >= session->nextActionNs) {
            session->connection.send(pingRequest(session->connection.nextRequestId()));
            session->nextActionNs = now + m_settings.stallerPingPeriodNs;
            ++m_figures.stallerPings;
            service(session, EPOLLOUT);
        }
        return;
    case MisbehaviourRole::GreedyStaller:
        if (session->stage == Stage::Stalled && now >= session->nextActionNs
            && session->greedyRequests < m_settings.greedyMaxRequests) {
            // Asks for the ids from 1 to greedyUserIds each time, so requests of equal size bring
            // large answers that this client does not read. The maximum number of requests bounds
            // what one session can demand.
            QList<qint64> ids;
            for (qint64 id = 1; id <= m_settings.greedyUserIds; ++id)
                ids.append(id);
            session->connection.send(UsersByUserIdsRequest(session->connection.nextRequestId(), ids));
            ++session->greedyRequests;
            ++m_figures.greedyRequests;
            session->nextActionNs = now + m_settings.greedyPeriodNs;
            service(session, EPOLLOUT);
        }
        return;
    case MisbehaviourRole::GarbageSession:
        if (session->stage != Stage::Ready)
            return;
        // One burst at a time: while its ping is awaited no other is sent, so an answer or a
        // closed connection can be attributed to one kind of garbage.
        if (session->awaitedPing != 0) {
            // The nudge does not move awaitSinceNs, so both limits count from the burst: with a
            // time-out of 5 s the nudge goes out after 5 s and the burst is given up after 10 s.
            if (now - session->awaitSinceNs <= m_settings.answerTimeoutNs * (session->nudged ? 2 : 1))
                return;
            if (!session->nudged) {
                // A frame may wait in the server's buffer until more bytes come: a further ping tells that apart
                // from a request that was lost.
                session->nudged = true;
                // This id is not stored, so the answer to the nudge itself is ignored. Only the
                // answer to the first ping settles the burst, and it is then counted as late.
                session->connection.send(pingRequest(session->connection.nextRequestId()));
                service(session, EPOLLOUT);
                return;
            }
            // The connection stays in use, and the next burst follows on it after the usual
            // period. An answer that still arrives no longer matches an awaited id.
            ++m_figures.bursts[size_t(session->kind)].unanswered;
            session->awaitedPing = 0;
            session->nextActionNs = now + m_settings.garbagePeriodNs;
            return;
        }
        if (now >= session->nextActionNs)
            garbageBurst(session, now);
        return;
    case MisbehaviourRole::GarbageConnection:
        // Each attempt is a connection of its own: after the pause a new one is opened, and one
        // that brought neither an answer nor an end within the time-out is recorded as silent.
        if (session->stage == Stage::Pause && now >= session->nextActionNs)
            garbageConnection(session, now);
        else if (session->stage == Stage::Ready && now - session->awaitSinceNs > m_settings.answerTimeoutNs)
            garbageConnectionEnded(session, now, false, false);
        return;
    case MisbehaviourRole::Uploader:
        if (session->stage == Stage::Pause && now >= session->nextActionNs
            && session->cycle < m_settings.uploadMaxCycles) {
            // Has to be set before the login can end, because loginEnded() would otherwise release
            // a window slot that this login never took.
            session->relogin = true;
            connect(session, now, true);
            // A failed connect() does not pass through loginEnded(), so the failure is counted
            // here and the session goes back to its pause.
            if (session->stage == Stage::Failed) {
                session->stage = Stage::Pause;
                session->nextActionNs = now + m_settings.uploadPauseNs;
                ++m_figures.reloginFailures;
                return;
            }
            session->stage = Stage::Handshake;
            session->connection.send(handshakeRequest(session->connection.nextRequestId()));
            service(session, EPOLLOUT);
        } else if (session->stage == Stage::Ready) {
            // Without a step under way the next upload begins on this connection. That is also the
            // way on after a refusal, which leaves the cycle unchanged and so does not use up one
            // of uploadMaxCycles.
            if (session->step == UploadStep::None && now >= session->nextActionNs
                && session->cycle < m_settings.uploadMaxCycles) {
                uploadStep(session, now);
            } else if (session->step != UploadStep::None && now - session->awaitSinceNs > kUploadAnswerTimeoutNs) {
                ++m_figures.uploadTimeouts;
                // A time-out is entered under this kind whatever break the cycle had planned, and
                // it ends with a reset.
                breakUpload(session, now, UploadBreak::AfterAnsweredChunk);
            }
        }
        return;
    case MisbehaviourRole::PartialFrame:
    case MisbehaviourRole::PreLoginIdle:
    case MisbehaviourRole::CompressedFlood:
        flood(session, now);
        return;
    case MisbehaviourRole::Count:
        return;
    }
}

void MisbehavingWorker::service(Session *session, quint32 events)
{
    // Callers need not check the connection first: a session dropped earlier may still be passed
    // in, and nothing happens to it.
    if (session->connection.state() == LoadConnection::State::Closed)
        return;
    const qint64 now = loadNowNs();
    if (session->stage == Stage::Stalled) {
        // A connection that reads nothing learns of the server's end from the poll flags alone.
        if (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
            // The flags are looked at before any write, so the end is recorded even when nothing
            // is queued.
            serverClosed(session, now);
            return;
        }
        // Needed only as an argument; without reading, no payload is added to it.
        QList<QByteArray> none;
        if (session->connection.service(&none, false) == LoadConnection::State::Closed)
            serverClosed(session, now);
        return;
    }
    QList<QByteArray> payloads;
    const LoadConnection::State state = session->connection.service(&payloads, true);
    for (const QByteArray &payload : std::as_const(payloads)) {
        handle(session, payload, now);
        if (session->connection.state() == LoadConnection::State::Closed)
            return;
    }
    if (state == LoadConnection::State::Closed) {
        serverClosed(session, now);
        return;
    }
    // What a handler queued goes out now.
    if (session->connection.hasPendingOutput())
        session->connection.service(&payloads, false);
}

// Moves a session on by one answer. What it sends is only queued, and service() writes it after
// the handlers have run. An answer that fits neither the current stage or step nor the awaited id
// is dropped, which takes care of late answers from steps already given up.
void MisbehavingWorker::handle(Session *session, const QByteArray &payload, qint64 now)
{
    // Sorts by the type bytes first, so events and answers that no role waits for are not decoded
    // at all, which matters when a busy room sends many of them.
    switch (payloadType(payload)) {
    case NetworkMessageType::HandshakeResponse:
    case NetworkMessageType::LoginResponse:
    case NetworkMessageType::TcpPingResponse:
    case NetworkMessageType::CreateTextMessageResponse:
    case NetworkMessageType::CreateAttachmentResponse:
    case NetworkMessageType::SetAttachmentFileChecksumResponse:
    case NetworkMessageType::AppendAttachmentChunkResponse:
        break;
    default:
        return;
    }
    const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
    if (!message)
        return;
    // A type added to the list above has to derive from Response, because the cases below use this
    // pointer directly.
    const auto *response = dynamic_cast<const Response *>(message.get());
    switch (message->type().toInt()) {
    case NetworkMessageType::HandshakeResponse:
        // Garbage and flood connections also send a handshake request, but they are already in
        // stage Ready, so its answer ends here and no login follows.
        if (session->stage != Stage::Handshake)
            return;
        if (response->error().errorCode() != 0) {
            loginEnded(session, false, "handshake refused");
            return;
        }
        session->stage = Stage::Login;
        session->connection.send(LoginRequest(session->connection.nextRequestId(), session->userName,
                                              session->password, ClientType::Windows, QString(), true));
        return;
    case NetworkMessageType::LoginResponse: {
        if (session->stage != Stage::Login)
            return;
        const auto *login = static_cast<const LoginResponse *>(message.get());
        // The temporary string lives until the call returns, so the pointer to its text is valid
        // inside loginEnded().
        loginEnded(session, login->status() == LoginResponseStatus::Success, qPrintable(login->toString()));
        return;
    }
    case NetworkMessageType::TcpPingResponse:
        // Tested before the awaited ping because it settles nothing: it only notes that a
        // compressed request sent ahead of the handshake was answered, and the attempt goes on.
        // The test against 0 keeps an unset id from matching.
        if (response->requestId() == session->compressedPing && session->compressedPing != 0) {
            ++m_figures.attempts[size_t(session->kind)].compressedAnswered;
            return;
        }
        // Answers to keep-alive pings, to nudges and to pings already given up end here.
        if (response->requestId() != session->awaitedPing || session->awaitedPing == 0)
            return;
        session->awaitedPing = 0;
        if (session->role == MisbehaviourRole::GarbageConnection) {
            garbageConnectionEnded(session, now, true, false);
            return;
        }
        if (const int flood = floodIndex(session->role); flood >= 0) {
            Figures::Flood &figures = m_figures.floods[size_t(flood)];
            ++figures.answered;
            figures.maxAnswerNs = std::max(figures.maxAnswerNs, now - session->awaitSinceNs);
            return;
        }
        {
            Figures::Burst &burst = m_figures.bursts[size_t(session->kind)];
            // A nudged burst still measures its delay from the first ping, so the maximum includes
            // the wait before the nudge.
            ++(session->nudged ? burst.answeredLate : burst.answered);
            burst.maxAnswerNs = std::max(burst.maxAnswerNs, now - session->awaitSinceNs);
        }
        session->nextActionNs = now + m_settings.garbagePeriodNs;
        return;
    case NetworkMessageType::CreateTextMessageResponse:
        // Step and id must both match. The upload is a chain in which each answer triggers the
        // next request: message, attachment, checksum, then chunks.
        if (session->step != UploadStep::Message || response->requestId() != session->awaitedRequest)
            return;
        if (response->error().errorCode() != 0) {
            ++m_figures.uploadRefusals;
            session->step = UploadStep::None;
            session->nextActionNs = now + m_settings.uploadPauseNs;
            return;
        }
        session->step = UploadStep::Attachment;
        session->awaitedRequest = session->connection.nextRequestId();
        session->awaitSinceNs = now;
        // The request carries LatestTextMessageOfUser in place of a message id, so the text
        // message has to be answered before this goes out.
        session->connection.send(CreateAttachmentRequest(session->awaitedRequest, m_plan->roomIds[size_t(session->roomSlot)],
                                                         CreateAttachmentRequest::LatestTextMessageOfUser,
                                                         QStringLiteral("part-%1.bin").arg(session->cycle),
                                                         m_settings.uploadSize));
        return;
    case NetworkMessageType::CreateAttachmentResponse: {
        if (session->step != UploadStep::Attachment || response->requestId() != session->awaitedRequest)
            return;
        const Attachment &attachment = static_cast<const CreateAttachmentResponse *>(message.get())->attachment();
        // An answer without a usable attachment counts as a refusal; the session stays logged in
        // and starts over with a new message after the pause.
        if (attachment.isNull() || attachment.attachmentId() <= 0) {
            ++m_figures.uploadRefusals;
            session->step = UploadStep::None;
            session->nextActionNs = now + m_settings.uploadPauseNs;
            return;
        }
        ++m_figures.uploadsStarted;
        session->attachmentId = attachment.attachmentId();
        session->step = UploadStep::Checksum;
        session->awaitedRequest = session->connection.nextRequestId();
        session->awaitSinceNs = now;
        // The checksum covers the whole file, although each upload is broken off around the
        // middle.
        session->connection.send(
            SetAttachmentFileChecksumRequest(session->awaitedRequest, session->attachmentId, m_fileChecksum));
        return;
    }
    case NetworkMessageType::SetAttachmentFileChecksumResponse: {
        if (session->step != UploadStep::Checksum || response->requestId() != session->awaitedRequest)
            return;
        if (response->error().errorCode() != 0) {
            ++m_figures.uploadRefusals;
            session->step = UploadStep::None;
            session->nextActionNs = now + m_settings.uploadPauseNs;
            return;
        }
        session->offset = 0;
        session->step = UploadStep::Chunks;
        // The cycles take the kinds of break in turn: with three kinds, cycles 0 to 4 get 0, 1, 2,
        // 0 and 1.
        session->kind = session->cycle % int(UploadBreak::Count);
        if (UploadBreak(session->kind) == UploadBreak::WithChunksInFlight) {
            // Queues chunks without waiting for answers until half the file is reached: for a size
            // of 10 and a chunk of 4 the offsets 0 and 4 are sent and the loop stops at 8. flush()
            // then offers them to the system, and what it does not take is lost with the
            // connection.
            while (session->offset < m_settings.uploadSize / 2)
                sendChunk(session);
            flush(session);
            breakUpload(session, now, UploadBreak::WithChunksInFlight);
            return;
        }
        sendChunk(session);
        return;
    }
    case NetworkMessageType::AppendAttachmentChunkResponse: {
        if (session->step != UploadStep::Chunks || response->requestId() != session->awaitedRequest)
            return;
        const auto *chunk = static_cast<const AppendAttachmentChunkResponse *>(message.get());
        // The upload is given up on a refused chunk, and the break is counted under the kind
        // planned for this cycle.
        if (chunk->chunkError() != AppendAttachmentChunkError::NoError) {
            ++m_figures.chunkErrors;
            breakUpload(session, now, UploadBreak(session->kind));
            return;
        }
        ++m_figures.chunksAnswered;
        const UploadBreak kind = UploadBreak(session->kind);
        // With one chunk sent at a time, offset is also the amount answered, so this holds from
        // the second full chunk on: with a chunk of 4, at 8 and not at 4. A file of two chunks or
        // less reaches its half with the first answer and ends below instead, without a partial
        // frame.
        if (kind == UploadBreak::InsideChunkFrame && session->offset >= 2 * m_settings.uploadChunk) {
            // Half of the next chunk's frame, then the reset.
            const QByteArray frame = DataFrame(AppendAttachmentChunkRequest(session->connection.nextRequestId(),
                                                                            session->attachmentId, session->offset,
                                                                            m_chunkData)
                                                   .toByteArray(false))
                                         .toByteArray();
            // The header announces the full length while only half of the frame follows. It is
            // flushed before the reset because data still queued in the connection would not be
            // sent.
            session->connection.sendRaw(frame.left(frame.size() / 2));
            flush(session);
            breakUpload(session, now, kind);
            return;
        }
        if (session->offset >= m_settings.uploadSize / 2) {
            breakUpload(session, now, kind);
            return;
        }
        sendChunk(session);
        return;
    }
    default:
        return;
    }
}

// Decides by stage whether the session is finished or comes back. Stalled and garbage sessions end
// for good in stage Closed, while uploaders, garbage connections and flood connections pause and
// connect again.
void MisbehavingWorker::serverClosed(Session *session, qint64 now)
{
    switch (session->stage) {
    case Stage::Handshake:
    case Stage::Login:
        loginEnded(session, false, "connection closed by the server during login");
        return;
    case Stage::Stalled:
        ++m_figures.closedByServer[size_t(session->role)];
        drop(session, false);
        session->stage = Stage::Closed;
        return;
    case Stage::Ready:
        ++m_figures.closedByServer[size_t(session->role)];
        if (session->role == MisbehaviourRole::GarbageConnection) {
            garbageConnectionEnded(session, now, false, true);
            return;
        }
        if (floodIndex(session->role) >= 0) {
            floodEnded(session, now);
            return;
        }
        // The end is blamed on a burst only while its ping is outstanding; with no ping awaited it
        // appears in closedByServer alone.
        if (session->role == MisbehaviourRole::GarbageSession && session->awaitedPing != 0)
            ++m_figures.bursts[size_t(session->kind)].closed;
        drop(session, false);
        // The cut-off upload counts as a cycle, so the uploader goes on with the next kind of
        // break after logging in again.
        if (session->role == MisbehaviourRole::Uploader) {
            session->stage = Stage::Pause;
            session->nextActionNs = now + m_settings.uploadPauseNs;
            session->step = UploadStep::None;
            ++session->cycle;
        } else {
            session->stage = Stage::Closed;
        }
        return;
    default:
        drop(session, false);
        return;
    }
}

// Sends garbage and a sound ping in one buffer. The answer to the ping shows that the server got
// past the garbage and still serves the connection, and the time until then is the measurement.
void MisbehavingWorker::garbageBurst(Session *session, qint64 now)
{
    // Reduces the draw to a valid kind: with ten kinds a draw of 23 gives 3.
    session->kind = int(m_random() % quint32(GarbageKind::Count));
    QByteArray bytes = garbageBytes(GarbageKind(session->kind), m_random);
    session->awaitedPing = session->connection.nextRequestId();
    bytes += DataFrame(pingRequest(session->awaitedPing).toByteArray(false)).toByteArray();
    session->connection.sendRaw(bytes);
    session->awaitSinceNs = now;
    session->nudged = false;
    ++m_figures.bursts[size_t(session->kind)].sent;
    // The awaited id and the time are set before this call, because the answer may already be read
    // inside it.
    service(session, EPOLLOUT);
}

// Tries one kind of garbage on a fresh connection without logging in. Except for plain bytes, each
// kind also sends a handshake request and a ping, whose answer marks the attempt as survived.
void MisbehavingWorker::garbageConnection(Session *session, qint64 now)
{
    session->kind = session->cycle % int(ConnectionGarbage::Count);
    const ConnectionGarbage kind = ConnectionGarbage(session->kind);
    // Plain bytes need a connection without TLS, so that they reach the listener as they are.
    connect(session, now, kind != ConnectionGarbage::PlainBytes);
    if (session->stage == Stage::Failed) {
        session->stage = Stage::Pause;
        session->nextActionNs = now + kConnectionPauseNs;
        return;
    }
    // Ready is set at once although the TLS handshake may still be running, so the time-out for an
    // answer includes that handshake.
    session->stage = Stage::Ready;
    session->awaitSinceNs = now;
    LoadConnection &connection = session->connection;
    switch (kind) {
    case ConnectionGarbage::PlainBytes: {
        // Neither a TLS record nor a frame nor HTTP: the first byte rules them all out.
        QByteArray bytes = randomBytes(int(m_random() % 4000) + 64, m_random);
        bytes[0] = '\0';
        connection.sendRaw(bytes);
        break;
    }
    case ConnectionGarbage::CompressedBeforeHandshake: {
        session->compressedPing = connection.nextRequestId();
        const QByteArray ping = pingRequest(session->compressedPing).toByteArray(false);
        QByteArray payload(4, Qt::Uninitialized);
        qToLittleEndian<quint16>(NetworkMessageType::NetworkMessageWithCompressedArgsDataMark, payload.data());
        qToLittleEndian<quint16>(NetworkMessageType::TcpPingRequest, payload.data() + 2);
        // The type is cut off the ping because it already stands in bytes 2 and 3 of the payload;
        // only the arguments are compressed.
        payload += qCompress(ping.mid(2));
        connection.sendRaw(DataFrame(payload).toByteArray());
        connection.send(handshakeRequest(connection.nextRequestId()));
        session->awaitedPing = connection.nextRequestId();
        connection.send(pingRequest(session->awaitedPing));
        break;
    }
    case ConnectionGarbage::FramesBeforeHandshake: {
        for (int i = 0; i < 3; ++i) {
            GarbageKind garbage = GarbageKind(m_random() % quint32(GarbageKind::Count));
            // A frame dropped for its checksum holds back those behind it (the garbage sessions measure that).
            if (garbage == GarbageKind::WrongChecksum)
                garbage = GarbageKind::RandomPayload;
            connection.sendRaw(garbageBytes(garbage, m_random));
        }
        connection.send(handshakeRequest(connection.nextRequestId()));
        session->awaitedPing = connection.nextRequestId();
        connection.send(pingRequest(session->awaitedPing));
        break;
    }
    case ConnectionGarbage::PartialLargestFrame:
        connection.send(handshakeRequest(connection.nextRequestId()));
        session->awaitedPing = connection.nextRequestId();
        connection.send(pingRequest(session->awaitedPing));
        // Announces the largest allowed length but brings just 1,048,576 bytes, so the server is
        // left holding an unfinished frame. The handshake and ping go first, since anything behind
        // this header would be taken as its data.
        connection.sendRaw(rawFrame(DataFrame::MaxDataLength, 0, randomBytes(1 << 20, m_random)));
        break;
    case ConnectionGarbage::Count:
        break;
    }
    service(session, EPOLLOUT);
}

// Files each attempt under exactly one outcome, with an answer taking precedence over a close.
// Even cycles then end with a FIN and odd ones with a reset, so the server meets both endings.
void MisbehavingWorker::garbageConnectionEnded(Session *session, qint64 now, bool answered, bool closed)
{
    Figures::Attempt &attempt = m_figures.attempts[size_t(session->kind)];
    ++attempt.tried;
    if (answered)
        ++attempt.answered;
    else if (closed)
        ++attempt.closed;
    else
        ++attempt.silent;
    drop(session, (session->cycle & 1) != 0);
    ++session->cycle;
    session->stage = Stage::Pause;
    session->nextActionNs = now + kConnectionPauseNs;
}

void MisbehavingWorker::uploadStep(Session *session, qint64 now)
{
    // Step and id are recorded before service(), which may already read the answer and go on to
    // the attachment.
    session->step = UploadStep::Message;
    session->awaitedRequest = session->connection.nextRequestId();
    session->awaitSinceNs = now;
    session->connection.send(CreateTextMessageRequest(
        session->awaitedRequest, m_plan->roomIds[size_t(session->roomSlot)], 0, TextMessageType::Regular,
        TextMarkupType::TextPlain, QStringLiteral("upload %1 %2").arg(session->userName).arg(session->cycle),
        QByteArray()));
    service(session, EPOLLOUT);
}

// Sends the piece at offset and moves offset past it at once, before the answer. With several
// chunks in flight only the last id is awaited. The callers stop at half the file, so offset stays
// below the file size here.
void MisbehavingWorker::sendChunk(Session *session)
{
    const qint64 size = std::min(m_settings.uploadChunk, m_settings.uploadSize - session->offset);
    session->awaitedRequest = session->connection.nextRequestId();
    session->awaitSinceNs = loadNowNs();
    session->connection.send(AppendAttachmentChunkRequest(session->awaitedRequest, session->attachmentId,
                                                          session->offset, m_chunkData.left(size)));
    session->offset += size;
}

// Writes without reading, so it can be called from a handler without further payloads being
// handled in between.
void MisbehavingWorker::flush(Session *session)
{
    QList<QByteArray> none;
    session->connection.service(&none, false);
}

// Only the break with chunks in flight ends with a FIN; the others reset. The raised cycle picks
// the next kind, and after the pause act() logs the session in again.
void MisbehavingWorker::breakUpload(Session *session, qint64 now, UploadBreak kind)
{
    ++m_figures.breaks[size_t(kind)];
    drop(session, kind != UploadBreak::WithChunksInFlight);
    session->stage = Stage::Pause;
    session->step = UploadStep::None;
    session->nextActionNs = now + m_settings.uploadPauseNs;
    ++session->cycle;
}

// One step of a connection that stays without a login. Each role has at most one ping outstanding,
// and the pause after an ended connection leads back to floodConnect().
void MisbehavingWorker::flood(Session *session, qint64 now)
{
    if (session->stage == Stage::Pause && now >= session->nextActionNs) {
        floodConnect(session, now);
        return;
    }
    // Until its TLS handshake is done a connection has sent nothing of its own.
    if (session->stage != Stage::Ready || !session->connection.isOpen())
        return;
    Figures::Flood &figures = m_figures.floods[size_t(floodIndex(session->role))];
    if (session->awaitedPing != 0) {
        if (now - session->awaitSinceNs <= m_settings.answerTimeoutNs)
            return;
        // After a time-out the ping is given up but the connection is kept, and the next one may
        // go out in the same call.
        ++figures.unanswered;
        session->awaitedPing = 0;
    }
    if (now < session->nextActionNs)
        return;
    LoadConnection &connection = session->connection;
    switch (session->role) {
    case MisbehaviourRole::PartialFrame:
        // The next byte only once the bulk has gone: the server is to see a trickle, not a stream.
        if (connection.hasPendingOutput())
            return;
        connection.sendRaw(QByteArray(1, 'x'));
        session->nextActionNs = now + m_settings.tricklePeriodNs;
        break;
    case MisbehaviourRole::PreLoginIdle:
        session->nextActionNs = now + m_settings.stallerPingPeriodNs;
        break;
    case MisbehaviourRole::CompressedFlood:
        // The ping queued below follows the compressed frame on the same connection, so its delay
        // includes whatever time the server spends on that frame first.
        connection.sendRaw(garbageBytes(GarbageKind::CompressedBomb, m_random));
        ++figures.compressedFrames;
        session->nextActionNs = now + m_settings.compressedPeriodNs;
        break;
    default:
        return;
    }
    if (session->role != MisbehaviourRole::PartialFrame) {
        session->awaitedPing = connection.nextRequestId();
        session->awaitSinceNs = now;
        connection.send(pingRequest(session->awaitedPing));
        ++figures.pings;
    }
    service(session, EPOLLOUT);
}

void MisbehavingWorker::floodConnect(Session *session, qint64 now)
{
    Figures::Flood &figures = m_figures.floods[size_t(floodIndex(session->role))];
    ++figures.tried;
    connect(session, now, true);
    if (session->stage == Stage::Failed) {
        // A socket that could not be opened counts as refused, together with the connections ended
        // before their TLS handshake was through.
        ++figures.refused;
        session->stage = Stage::Pause;
        session->nextActionNs = now + m_settings.floodPauseNs;
        return;
    }
    session->stage = Stage::Ready;
    // Already due, but flood() holds back until the TLS handshake is done, so the first ping
    // leaves on the first tick after that.
    session->nextActionNs = now;
    LoadConnection &connection = session->connection;
    if (session->role == MisbehaviourRole::PartialFrame) {
        // Built once per worker and reused for each reconnect, which spares drawing the random
        // bytes again. The data stops at least one byte short of the announced length, so this
        // bulk alone cannot complete the frame: a length of 100 with 200 to send gives 99.
        if (m_partialFrame.isEmpty()) {
            m_partialFrame = rawFrame(m_settings.partialFrameLength, 0,
                                      randomBytes(std::min(m_settings.partialFrameSent,
                                                           m_settings.partialFrameLength - 1),
                                                  m_random));
        }
        // Sent without a handshake request, so this frame is the first thing the server sees on
        // the connection.
        connection.sendRaw(m_partialFrame);
        session->nextActionNs = now + m_settings.tricklePeriodNs;
    } else {
        // The first ping follows at once (flood()), behind the handshake.
        connection.send(handshakeRequest(connection.nextRequestId()));
    }
    service(session, EPOLLOUT);
}

void MisbehavingWorker::floodEnded(Session *session, qint64 now)
{
    Figures::Flood &figures = m_figures.floods[size_t(floodIndex(session->role))];
    if (!session->connection.wasOpen()) {
        // Ended before its TLS handshake was through: the listener turned it away.
        ++figures.refused;
    } else {
        ++figures.closed;
        // Counted from connect(), so the TLS handshake is included: 2,500,000,000 ns are stored as
        // 2500.
        figures.openMsBeforeClose.push_back(quint32((now - session->stageStartNs) / 1'000'000));
        // Counts each session once however often it reconnects, so the total can be compared with
        // the number of partial-frame sessions.
        if (session->role == MisbehaviourRole::PartialFrame && !session->floodEndedOnce) {
            session->floodEndedOnce = true;
            partialFramesEnded.fetch_add(1, std::memory_order_release);
        }
    }
    // A ping still outstanding is forgotten here and counts neither as answered nor as unanswered.
    session->awaitedPing = 0;
    drop(session, false);
    ++session->cycle;
    session->stage = Stage::Pause;
    session->nextActionNs = now + m_settings.floodPauseNs;
}

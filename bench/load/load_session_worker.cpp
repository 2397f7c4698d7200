/*
 * Drives sessions on one thread, from connecting through TLS, handshake and login to the ready
 * state, with one edge-triggered epoll set. Each turn of run() asks the subclass whether to go on,
 * starts due logins, checks timers, lets the subclass send, and then waits for socket events.
 * service() works a connection and passes its payloads to handle(), which keeps the login answers
 * here and gives the rest to the subclass. Add sessions before start(), since the thread walks
 * their list without a lock.
 */
#include "load_session_worker.h"

#include "client_type.h"
#include "handshake_request.h"
#include "handshake_response.h"
#include "login_request.h"
#include "login_response.h"
#include "network_message.h"
#include "tcp_ping_request.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/epoll.h>
#include <unistd.h>

using namespace client_server_protocol;

namespace {

// The protocol version of a current desktop client.
constexpr qint32 kProtocolVersion = 21;
// How often the worker looks at every session for pings, read marks and login time-outs.
constexpr qint64 kPeriodicNs = 100'000'000;

} // namespace

qint64 loadNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SessionWorker::SessionWorker(int index, SessionPlan *plan, SSL_CTX *context)
    : m_index(index)
    , m_plan(plan)
    , m_context(context)
{
}

SessionWorker::~SessionWorker()
{
    // The thread waits on m_epoll, so it has to end before the descriptor is closed. A subclass
    // joins in its own destructor, because run() calls its virtual functions.
    join();
    if (m_epoll >= 0)
        ::close(m_epoll);
}

SessionWorker::Session *SessionWorker::addSession(const QString &userName, const QString &password, int roomSlot)
{
    auto session = std::make_unique<Session>();
    session->userName = userName;
    session->password = password;
    session->roomSlot = roomSlot;
    // Held by pointer so that a session keeps its address while the vector grows; epoll events
    // carry that address.
    m_sessions.push_back(std::move(session));
    return m_sessions.back().get();
}

void SessionWorker::start()
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_thread = std::thread([this] { run(); });
}

void SessionWorker::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void SessionWorker::run()
{
    epoll_event events[256];
    qint64 nextPeriodic = 0;
    for (;;) {
        qint64 now = loadNowNs();
        if (!beginTurn(now))
            break;
        startLogins(now);
        if (now >= nextPeriodic) {
            periodic(now);
            nextPeriodic = now + kPeriodicNs;
        }
        qint64 wakeNs = nextPeriodic;
        if (m_plan->loginPeriodNs > 0 && m_loginCursor < m_sessions.size()) {
            const qint64 global = qint64(m_loginCursor) * std::max(m_plan->workers, 1) + m_index;
            wakeNs = std::min(wakeNs, m_plan->loginStartNs + global * m_plan->loginPeriodNs);
        }
        wakeNs = sendTurn(now, wakeNs);
        now = loadNowNs();
        // Rounded up to whole milliseconds, so that the thread does not wake just before the due
        // time and spin: 1.2 ms left waits 2 ms, a time already past waits 0.
        const int timeoutMs = int(std::clamp<qint64>((wakeNs - now + 999'999) / 1'000'000, 0, 100));
        const int count = ::epoll_wait(m_epoll, events, 256, timeoutMs);
        for (int i = 0; i < count; ++i)
            service(static_cast<Session *>(events[i].data.ptr));
    }
    for (const auto &session : m_sessions)
        session->connection.close();
}

void SessionWorker::startLogins(qint64 now)
{
    const bool byRate = m_plan->loginPeriodNs > 0;
    while (m_loginCursor < m_sessions.size() && (byRate || m_loginsInFlight < m_plan->loginWindow)) {
        if (byRate) {
            // Session numbers interleave over the workers: with 4 workers, the third session
            // (cursor 2) of worker 1 is number 2 * 4 + 1 = 9, due nine periods after the start.
            const qint64 global = qint64(m_loginCursor) * std::max(m_plan->workers, 1) + m_index;
            if (m_plan->loginStartNs + global * m_plan->loginPeriodNs > now)
                break;
        }
        const qint64 sessionIndex = qint64(m_loginCursor) * std::max(m_plan->workers, 1) + m_index;
        Session *session = m_sessions[m_loginCursor++].get();
        if (m_firstLoginNs == 0)
            m_firstLoginNs = now;
        session->loginStartNs = now;
        // Counted before open(), because loginEnded() takes one off even when no socket came up.
        ++m_loginsInFlight;
        const quint32 sourceHost =
            m_plan->sourceAddresses > 1 ? 0x7f000001u + quint32(sessionIndex % m_plan->sourceAddresses) : 0;
        if (!session->connection.open(m_context, m_plan->port, sourceHost)) {
            loginEnded(session, false, "no socket");
            continue;
        }
        session->stage = Stage::Connecting;
        epoll_event event{};
        // Edge-triggered, with both directions registered once: an event comes on a change, not
        // for as long as the socket stays ready.
        event.events = EPOLLIN | EPOLLOUT | EPOLLET | EPOLLRDHUP;
        event.data.ptr = session;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, session->connection.fd(), &event);
        service(session);
    }
}

void SessionWorker::periodic(qint64 now)
{
    for (const auto &owned : m_sessions) {
        Session *session = owned.get();
        switch (session->stage) {
        case Stage::Connecting:
        case Stage::Handshake:
        case Stage::Login:
            // One limit covers the TLS handshake, the protocol handshake and the login together,
            // counted from the connection's start.
            if (now - session->loginStartNs > m_plan->loginTimeoutNs)
                loginEnded(session, false, "timed out");
            break;
        case Stage::Ready:
            if (now >= session->nextPingNs) {
                session->connection.send(TcpPingRequest(nextRequestId(), QDateTime::currentMSecsSinceEpoch(), 0));
                session->nextPingNs = now + m_plan->pingIntervalNs;
                // Works the connection at once, since a socket that stays writable brings no new
                // edge to prompt it.
                service(session);
            }
            periodicReady(session, now);
            break;
        default:
            break;
        }
    }
}

void SessionWorker::periodicReady(Session *, qint64)
{
}

void SessionWorker::service(Session *session)
{
    QList<QByteArray> payloads;
    // Handling a payload can queue an answer, so another round follows while output is pending, as
    // after the handshake request queued below. The limit keeps one session from holding up the
    // others.
    for (int round = 0; round < 4; ++round) {
        const Stage before = session->stage;
        payloads.clear();
        const LoadConnection::State state = session->connection.service(&payloads);
        if (before == Stage::Connecting && state == LoadConnection::State::Open) {
            // The types of a current desktop client, as it announces them.
            session->stage = Stage::Handshake;
            session->connection.send(HandshakeRequest(nextRequestId(), kProtocolVersion, HostPort(),
                                                      NetworkMessageType::allTypes().values()));
        }
        payloadsReceived(payloads.size());
        // Handled before the close is looked at, so that a refusal sent just ahead of it is
        // recorded with its own reason.
        for (const QByteArray &payload : payloads)
            handle(session, payload);
        if (state == LoadConnection::State::Closed) {
            closed(session);
            return;
        }
        if (!session->connection.hasPendingOutput())
            return;
    }
}

void SessionWorker::payloadsReceived(qsizetype)
{
}

void SessionWorker::handle(Session *session, const QByteArray &payload)
{
    // The first two bytes carry the type, which spares decoding unwanted messages. isWanted()
    // therefore has to accept the handshake answer too, or no login would finish.
    if (payload.size() < 2 || !isWanted(qFromLittleEndian<quint16>(payload.constData())))
        return;
    std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
    if (!message)
        return;
    const int type = message->type().toInt();
    if (type == NetworkMessageType::HandshakeResponse || type == NetworkMessageType::LoginResponse)
        handleLogin(session, *message);
    else
        handleMessage(session, *message);
}

void SessionWorker::handleLogin(Session *session, const NetworkMessage &message)
{
    if (message.type().toInt() == NetworkMessageType::HandshakeResponse) {
        // An answer that does not fit the stage, such as a repeated one, is ignored.
        if (session->stage != Stage::Handshake)
            return;
        if (static_cast<const HandshakeResponse &>(message).error().errorCode() != 0) {
            loginEnded(session, false, "handshake refused");
            return;
        }
        session->stage = Stage::Login;
        sendLogin(session);
        return;
    }
    if (session->stage != Stage::Login)
        return;
    const auto &response = static_cast<const LoginResponse &>(message);
    if (response.status() != LoginResponseStatus::Success) {
        loginEnded(session, false, qPrintable(response.toString()));
        return;
    }
    session->userId = response.userId();
    session->userSessionId = response.userSessionId();
    loginEnded(session, true);
}

void SessionWorker::sendLogin(Session *session)
{
    session->connection.send(LoginRequest(nextRequestId(), session->userName, session->password,
                                          ClientType::Windows, QString(), true));
}

// Ends a login attempt and must run once for each that startLogins() counted, because it lowers
// m_loginsInFlight and raises loginsDone.
void SessionWorker::loginEnded(Session *session, bool success, const char *reason)
{
    // The first few failures of each thread are named; the summary counts them all.
    if (!success && m_failuresShown < 5) {
        ++m_failuresShown;
        std::fprintf(stderr, "login of %s failed: %s\n", qPrintable(session->userName), reason ? reason : "?");
    }
    --m_loginsInFlight;
    m_lastLoginNs = loadNowNs();
    if (success) {
        m_loginMicros.push_back(quint32(std::clamp<qint64>((m_lastLoginNs - session->loginStartNs) / 1000, 0,
                                                           0xffffffffLL)));
        session->stage = Stage::Ready;
        // A random first ping keeps sessions that logged in together from pinging together.
        session->nextPingNs = m_lastLoginNs + randomOffset(std::max<qint64>(m_plan->pingIntervalNs, 1));
        m_loggedInRoomSlots.push_back(session->roomSlot);
        loggedIn.fetch_add(1, std::memory_order_relaxed);
    } else {
        session->stage = Stage::Failed;
        // The descriptor leaves the epoll set while it is still open, as epoll_ctl rejects a
        // closed one.
        if (session->connection.fd() >= 0)
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, session->connection.fd(), nullptr);
        session->connection.close();
        loginFailed.fetch_add(1, std::memory_order_relaxed);
    }
    // Last and with release order: a driver that reads the new count with acquire order also sees
    // the room slot pushed above.
    loginsDone.fetch_add(1, std::memory_order_release);
}

// Sorts a close by stage: a ready session is lost, one still logging in has failed, and one
// already failed or lost is left alone, so it is not counted twice.
void SessionWorker::closed(Session *session)
{
    if (session->stage == Stage::Ready) {
        if (m_failuresShown < 5) {
            ++m_failuresShown;
            std::fprintf(stderr, "connection of %s lost: %s\n", qPrintable(session->userName),
                         session->connection.failure().isEmpty() ? "closed by the server"
                                                                 : session->connection.failure().constData());
        }
        session->stage = Stage::Lost;
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, session->connection.fd(), nullptr);
        session->connection.close();
        lost.fetch_add(1, std::memory_order_relaxed);
    } else if (session->stage == Stage::Connecting || session->stage == Stage::Handshake
               || session->stage == Stage::Login) {
        loginEnded(session, false, session->stage == Stage::Connecting ? "connection closed in the TLS handshake"
                                                                       : "connection closed before the answer");
    }
}

#include "load_worker.h"

#include "client_type.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "handshake_request.h"
#include "handshake_response.h"
#include "init_connection_request.h"
#include "init_connection_response.h"
#include "login_request.h"
#include "login_response.h"
#include "network_message.h"
#include "server_error_event.h"
#include "set_text_messages_read_timestamps_request.h"
#include "tcp_ping_request.h"
#include "text_message_created_event.h"

#include <QDateTime>
#include <QtEndian>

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

bool isWanted(int type)
{
    switch (type) {
    case NetworkMessageType::HandshakeResponse:
    case NetworkMessageType::LoginResponse:
    case NetworkMessageType::InitConnectionResponse:
    case NetworkMessageType::TextMessageCreatedEvent:
    case NetworkMessageType::CreateTextMessageResponse:
    case NetworkMessageType::SetTextMessagesReadTimestampsResponse:
    case NetworkMessageType::ServerErrorEvent:
    case NetworkMessageType::NetworkMessageWithCompressedArgsDataMark:
        return true;
    default:
        return false;
    }
}

} // namespace

qint64 loadNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

LoadWorker::LoadWorker(int index, LoadPlan *plan, SSL_CTX *context)
    : m_index(index)
    , m_plan(plan)
    , m_context(context)
    , m_random(quint32(index) * 7919u + 17u)
{
}

LoadWorker::~LoadWorker()
{
    join();
    if (m_epoll >= 0)
        ::close(m_epoll);
}

void LoadWorker::addSession(const QString &userName, const QString &password, int roomSlot,
                            const QByteArray &userSessionId)
{
    auto session = std::make_unique<Session>();
    session->userName = userName;
    session->password = password;
    session->roomSlot = roomSlot;
    session->userSessionId = userSessionId;
    m_sessions.push_back(std::move(session));
}

QList<std::pair<QString, QByteArray>> LoadWorker::userSessionIds() const
{
    QList<std::pair<QString, QByteArray>> ids;
    for (const auto &session : m_sessions) {
        if (session->stage == Stage::Ready && !session->userSessionId.isEmpty())
            ids.append({session->userName, session->userSessionId});
    }
    return ids;
}

void LoadWorker::start()
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_thread = std::thread([this] { run(); });
}

void LoadWorker::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void LoadWorker::run()
{
    epoll_event events[256];
    qint64 nextPeriodic = 0;
    LoadPhase lastPhase = LoadPhase::Login;
    for (;;) {
        const LoadPhase phase = m_plan->phase.load(std::memory_order_acquire);
        if (phase == LoadPhase::Stop)
            break;
        qint64 now = loadNowNs();
        if (phase == LoadPhase::Send && lastPhase != LoadPhase::Send) {
            // The senders are the sessions that made it in, taken in turn so that messages spread over the rooms.
            for (const auto &session : m_sessions) {
                if (session->stage == Stage::Ready && session->roomSlot >= 0)
                    m_senders.push_back(session.get());
            }
            m_nextMessage = m_index;
            std::uniform_int_distribution<qint64> spread(0, std::max<qint64>(m_plan->readMarkIntervalNs, 1));
            for (const auto &session : m_sessions)
                session->nextReadMarkNs = now + spread(m_random);
        }
        lastPhase = phase;

        startLogins(now);
        if (now >= nextPeriodic) {
            periodic(now, phase);
            nextPeriodic = now + kPeriodicNs;
        }
        qint64 wakeNs = nextPeriodic;
        if (m_plan->loginPeriodNs > 0 && m_loginCursor < m_sessions.size()) {
            const qint64 global = qint64(m_loginCursor) * std::max(m_plan->workers, 1) + m_index;
            wakeNs = std::min(wakeNs, m_plan->loginStartNs + global * m_plan->loginPeriodNs);
        }
        // A thread that fell behind its schedule sends the rest while the driver waits for the last deliveries.
        if (phase == LoadPhase::Send || phase == LoadPhase::Drain) {
            sendDue(now);
            if (m_nextMessage >= 0 && m_nextMessage < m_plan->messageCount)
                wakeNs = std::min(wakeNs, m_plan->sendStartNs + m_nextMessage * m_plan->messagePeriodNs);
        }
        now = loadNowNs();
        const int timeoutMs = int(std::clamp<qint64>((wakeNs - now + 999'999) / 1'000'000, 0, 100));
        const int count = ::epoll_wait(m_epoll, events, 256, timeoutMs);
        for (int i = 0; i < count; ++i)
            service(static_cast<Session *>(events[i].data.ptr));
    }
    for (const auto &session : m_sessions)
        session->connection.close();
}

void LoadWorker::startLogins(qint64 now)
{
    const bool byRate = m_plan->loginPeriodNs > 0;
    while (m_loginCursor < m_sessions.size() && (byRate || m_loginsInFlight < m_plan->loginWindow)) {
        if (byRate) {
            const qint64 global = qint64(m_loginCursor) * std::max(m_plan->workers, 1) + m_index;
            if (m_plan->loginStartNs + global * m_plan->loginPeriodNs > now)
                break;
        }
        Session *session = m_sessions[m_loginCursor++].get();
        if (m_firstLoginNs == 0)
            m_firstLoginNs = now;
        session->loginStartNs = now;
        ++m_loginsInFlight;
        if (!session->connection.open(m_context, m_plan->port)) {
            loginEnded(session, false, "no socket");
            continue;
        }
        session->stage = Stage::Connecting;
        epoll_event event{};
        event.events = EPOLLIN | EPOLLOUT | EPOLLET | EPOLLRDHUP;
        event.data.ptr = session;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, session->connection.fd(), &event);
        service(session);
    }
}

void LoadWorker::periodic(qint64 now, LoadPhase phase)
{
    const bool marking = m_plan->readMarkIntervalNs > 0 && (phase == LoadPhase::Send || phase == LoadPhase::Drain);
    for (const auto &owned : m_sessions) {
        Session *session = owned.get();
        switch (session->stage) {
        case Stage::Connecting:
        case Stage::Handshake:
        case Stage::Login:
            if (now - session->loginStartNs > m_plan->loginTimeoutNs)
                loginEnded(session, false, "timed out");
            break;
        case Stage::Ready:
            if (now >= session->nextPingNs) {
                session->connection.send(TcpPingRequest(nextRequestId(), QDateTime::currentMSecsSinceEpoch(), 0));
                session->nextPingNs = now + m_plan->pingIntervalNs;
                service(session);
            }
            if (marking && now >= session->nextReadMarkNs) {
                session->nextReadMarkNs = now + m_plan->readMarkIntervalNs;
                if (!session->unread.isEmpty()) {
                    session->connection.send(SetTextMessagesReadTimestampsRequest(nextRequestId(), session->unread, {}));
                    session->unread.clear();
                    readMarksSent.fetch_add(1, std::memory_order_relaxed);
                    service(session);
                }
            }
            break;
        default:
            break;
        }
    }
}

void LoadWorker::sendDue(qint64 now)
{
    const int workers = std::max(m_plan->workers, 1);
    while (m_nextMessage >= 0 && m_nextMessage < m_plan->messageCount && !m_senders.empty()
           && m_plan->sendStartNs + m_nextMessage * m_plan->messagePeriodNs <= now) {
        const qint64 key = m_nextMessage;
        m_nextMessage += workers;
        Session *sender = m_senders[size_t(key / workers) % m_senders.size()];
        if (sender->stage != Stage::Ready || sender->roomSlot >= int(m_plan->roomIds.size())) {
            unsent.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        const quint32 requestId = nextRequestId();
        const qint64 sendNs = loadNowNs();
        // The recipients find the message's number and its send time in the text itself.
        const QString text = QStringLiteral("load %1 %2").arg(key).arg(sendNs);
        sender->connection.send(CreateTextMessageRequest(requestId, m_plan->roomIds[size_t(sender->roomSlot)], 0,
                                                         TextMessageType::Regular, TextMarkupType::TextPlain, text,
                                                         QByteArray()));
        m_pendingCreates.insert(requestId, key);
        m_sentMessages.insert(key, SentMessage{sender->roomSlot, sendNs});
        sent.fetch_add(1, std::memory_order_relaxed);
        const int online = sender->roomSlot < int(m_plan->roomSessions.size())
            ? m_plan->roomSessions[size_t(sender->roomSlot)]
            : 0;
        expectedDeliveries.fetch_add(std::max(online - 1, 0), std::memory_order_relaxed);
        service(sender);
    }
}

void LoadWorker::service(Session *session)
{
    QList<QByteArray> payloads;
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

void LoadWorker::handle(Session *session, const QByteArray &payload)
{
    if (payload.size() < 2 || !isWanted(qFromLittleEndian<quint16>(payload.constData())))
        return;
    std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
    if (message)
        handleMessage(session, *message);
}

void LoadWorker::handleMessage(Session *session, const NetworkMessage &message)
{
    switch (message.type().toInt()) {
    case NetworkMessageType::HandshakeResponse: {
        if (session->stage != Stage::Handshake)
            return;
        if (static_cast<const HandshakeResponse &>(message).error().errorCode() != 0) {
            loginEnded(session, false, "handshake refused");
            return;
        }
        session->stage = Stage::Login;
        if (m_plan->resume) {
            session->connection.send(InitConnectionRequest(nextRequestId(), session->userSessionId));
            return;
        }
        // A phone's token is what keeps its session across logins and restarts: one per user, as one device each.
        const QString deviceToken =
            m_plan->deviceTokens ? QStringLiteral("load-device-") + session->userName : QString();
        session->connection.send(LoginRequest(nextRequestId(), session->userName, session->password,
                                              m_plan->clientType ? ClientType::fromInt(m_plan->clientType) : ClientType(ClientType::Windows),
                                              deviceToken, true));
        return;
    }
    case NetworkMessageType::InitConnectionResponse: {
        if (session->stage != Stage::Login || !m_plan->resume)
            return;
        const auto &response = static_cast<const InitConnectionResponse &>(message);
        if (response.status().value() != InitConnectionResponseStatusTraits::Success) {
            if (response.status().value() == InitConnectionResponseStatusTraits::UserSessionNotFoundError)
                sessionsNotFound.fetch_add(1, std::memory_order_relaxed);
            loginEnded(session, false, qPrintable(response.toString()));
            return;
        }
        loginEnded(session, true);
        return;
    }
    case NetworkMessageType::LoginResponse: {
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
        return;
    }
    case NetworkMessageType::TextMessageCreatedEvent: {
        const TextMessage &textMessage = static_cast<const TextMessageCreatedEvent &>(message).textMessage();
        const QString &text = textMessage.text();
        if (!text.startsWith(QLatin1String("load ")) || textMessage.userId() == session->userId)
            return;
        const qint64 now = loadNowNs();
        const QStringList parts = text.split(QLatin1Char(' '));
        const qint64 key = parts.value(1).toLongLong();
        const qint64 latency = now - parts.value(2).toLongLong();
        m_deliveryMicros.push_back(quint32(std::clamp<qint64>(latency / 1000, 0, 0xffffffffLL)));
        Delivery &delivery = m_deliveries[key];
        ++delivery.count;
        delivery.maxLatencyNs = std::max(delivery.maxLatencyNs, latency);
        delivered.fetch_add(1, std::memory_order_relaxed);
        if (m_plan->readMarkIntervalNs > 0)
            session->unread.append(textMessage.textMessageId());
        return;
    }
    case NetworkMessageType::CreateTextMessageResponse: {
        const auto &response = static_cast<const CreateTextMessageResponse &>(message);
        const auto pending = m_pendingCreates.constFind(response.requestId());
        if (pending == m_pendingCreates.cend())
            return;
        const qint64 sendNs = m_sentMessages.value(*pending).sendNs;
        m_pendingCreates.erase(pending);
        m_createMicros.push_back(quint32(std::max<qint64>((loadNowNs() - sendNs) / 1000, 0)));
        if (response.error().errorCode() == 0)
            created.fetch_add(1, std::memory_order_relaxed);
        else
            createRefused.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    case NetworkMessageType::SetTextMessagesReadTimestampsResponse:
        if (static_cast<const Response &>(message).error().errorCode() != 0)
            readMarksRefused.fetch_add(1, std::memory_order_relaxed);
        return;
    case NetworkMessageType::ServerErrorEvent:
        serverErrors.fetch_add(1, std::memory_order_relaxed);
        return;
    default:
        return;
    }
}

void LoadWorker::loginEnded(Session *session, bool success, const char *reason)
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
        std::uniform_int_distribution<qint64> spread(0, std::max<qint64>(m_plan->pingIntervalNs, 1));
        session->nextPingNs = m_lastLoginNs + spread(m_random);
        m_loggedInRoomSlots.push_back(session->roomSlot);
        loggedIn.fetch_add(1, std::memory_order_relaxed);
    } else {
        session->stage = Stage::Failed;
        if (session->connection.fd() >= 0)
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, session->connection.fd(), nullptr);
        session->connection.close();
        loginFailed.fetch_add(1, std::memory_order_relaxed);
    }
    loginsDone.fetch_add(1, std::memory_order_release);
}

void LoadWorker::closed(Session *session)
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

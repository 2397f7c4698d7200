/*
 * Sends numbered text messages on a fixed schedule from logged-in sessions and times the server's
 * answers and deliveries. beginTurn() takes over the shared phase and, on entering Send, gathers
 * the senders; sendDue() then works off this worker's share of the numbers through Send and Drain.
 * Each text carries its number and send time, so handleMessage() can work out the latency in
 * whichever worker receives it, without a shared table. The hashes and vectors of figures have no
 * lock and are read after the join, while the atomic counters can be read meanwhile.
 */
#include "load_worker.h"

#include "client_type.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "init_connection_request.h"
#include "init_connection_response.h"
#include "login_request.h"
#include "network_message.h"
#include "server_error_event.h"
#include "set_text_messages_read_timestamps_request.h"
#include "text_message_created_event.h"

#include <algorithm>

using namespace client_server_protocol;

// The seed depends on the index alone (17 for worker 0, 7936 for worker 1), so workers draw
// different sequences and a worker draws the same one in the next run.
LoadWorker::LoadWorker(int index, LoadPlan *plan, SSL_CTX *context)
    : SessionWorker(index, plan, context)
    , m_plan(plan)
    , m_random(quint32(index) * 7919u + 17u)
{
}

LoadWorker::~LoadWorker()
{
    // Joined here, while the members and virtual functions that the running thread uses still
    // exist; the base destructor would be too late.
    join();
}

void LoadWorker::addSession(const QString &userName, const QString &password, int roomSlot,
                            const QByteArray &userSessionId)
{
    SessionWorker::addSession(userName, password, roomSlot)->userSessionId = userSessionId;
}

QList<std::pair<QString, QByteArray>> LoadWorker::userSessionIds() const
{
    QList<std::pair<QString, QByteArray>> ids;
    for (const auto &session : m_sessions) {
        // Sessions lost since their login are left out. With resume the id is still the one given
        // to addSession(), as only a login response replaces it.
        if (session->stage == Stage::Ready && !session->userSessionId.isEmpty())
            ids.append({session->userName, session->userSessionId});
    }
    return ids;
}

bool LoadWorker::beginTurn(qint64 now)
{
    // The acquire load pairs with a release store by the driver, so the plan written before it is
    // visible here. The rest of the turn uses this copy, and the phase cannot change halfway
    // through.
    m_phase = m_plan->phase.load(std::memory_order_acquire);
    if (m_phase == LoadPhase::Stop)
        return false;
    if (m_phase == LoadPhase::Send && m_lastPhase != LoadPhase::Send) {
        // The senders are the sessions that made it in, taken in turn so that messages spread over the rooms.
        for (const auto &session : m_sessions) {
            if (session->stage == Stage::Ready && session->roomSlot >= 0)
                m_senders.push_back(session.get());
        }
        // The numbers are dealt out by index: with 4 workers, worker 1 starts at 1 and goes on
        // with 5 and 9.
        m_nextMessage = m_index;
        std::uniform_int_distribution<qint64> spread(0, std::max<qint64>(m_plan->readMarkIntervalNs, 1));
        for (const auto &session : m_sessions)
            session->nextReadMarkNs = now + spread(m_random);
    }
    m_lastPhase = m_phase;
    return true;
}

qint64 LoadWorker::sendTurn(qint64 now, qint64 wakeNs)
{
    // A thread that fell behind its schedule sends the rest while the driver waits for the last deliveries.
    if (m_phase == LoadPhase::Send || m_phase == LoadPhase::Drain) {
        sendDue(now);
        if (m_nextMessage >= 0 && m_nextMessage < m_plan->messageCount)
            wakeNs = std::min(wakeNs, m_plan->sendStartNs + m_nextMessage * m_plan->messagePeriodNs);
    }
    return wakeNs;
}

bool LoadWorker::isWanted(int type) const
{
    switch (type) {
    // The base class asks here before its own handling too, so both login answers have to be let
    // through.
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

void LoadWorker::sendLogin(Session *session)
{
    // A resume is answered by an InitConnectionResponse, which handleMessage() takes to end the
    // login, not handleLogin().
    if (m_plan->resume) {
        session->connection.send(InitConnectionRequest(nextRequestId(), session->userSessionId));
        return;
    }
    // A phone's token is what keeps its session across logins and restarts: one per user, as one device each.
    const QString deviceToken = m_plan->deviceTokens ? QStringLiteral("load-device-") + session->userName : QString();
    session->connection.send(LoginRequest(nextRequestId(), session->userName, session->password,
                                          m_plan->clientType ? ClientType::fromInt(m_plan->clientType)
                                                             : ClientType(ClientType::Windows),
                                          deviceToken, true));
}

void LoadWorker::periodicReady(Session *session, qint64 now)
{
    const bool marking =
        m_plan->readMarkIntervalNs > 0 && (m_phase == LoadPhase::Send || m_phase == LoadPhase::Drain);
    if (marking && now >= session->nextReadMarkNs) {
        session->nextReadMarkNs = now + m_plan->readMarkIntervalNs;
        if (!session->unread.isEmpty()) {
            session->connection.send(SetTextMessagesReadTimestampsRequest(nextRequestId(), session->unread, {}));
            // Cleared before service(), which may read new messages into the list; clearing it
            // afterwards would drop those unmarked. A refused mark is counted but not tried again.
            session->unread.clear();
            readMarksSent.fetch_add(1, std::memory_order_relaxed);
            service(session);
        }
    }
}

qint64 LoadWorker::randomOffset(qint64 bound)
{
    std::uniform_int_distribution<qint64> spread(0, bound);
    return spread(m_random);
}

void LoadWorker::sendDue(qint64 now)
{
    const int workers = std::max(m_plan->workers, 1);
    while (m_nextMessage >= 0 && m_nextMessage < m_plan->messageCount && !m_senders.empty()
           && m_plan->sendStartNs + m_nextMessage * m_plan->messagePeriodNs <= now) {
        const qint64 key = m_nextMessage;
        m_nextMessage += workers;
        // Dividing by the worker count turns the global number into this worker's own count: with
        // 4 workers, 1, 5 and 9 become 0, 1 and 2, which walk through the senders in turn.
        Session *sender = m_senders[size_t(key / workers) % m_senders.size()];
        // The number is already used up, so a message whose sender is gone is counted and not
        // passed to another session.
        if (sender->stage != Stage::Ready || sender->roomSlot >= int(m_plan->roomIds.size())) {
            unsent.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        const quint32 requestId = nextRequestId();
        // The actual send time, not the due time, so a thread behind its schedule does not add its
        // lag to the latency.
        const qint64 sendNs = loadNowNs();
        // The recipients find the message's number and its send time in the text itself.
        const QString text = QStringLiteral("load %1 %2").arg(key).arg(sendNs);
        sender->connection.send(CreateTextMessageRequest(requestId, m_plan->roomIds[size_t(sender->roomSlot)], 0,
                                                         TextMessageType::Regular, TextMarkupType::TextPlain, text,
                                                         QByteArray()));
        // Noted before service(), which may already read the answer. Request ids are shared by the
        // worker's sessions, so the id alone finds the message.
        m_pendingCreates.insert(requestId, key);
        m_sentMessages.insert(key, SentMessage{sender->roomSlot, sendNs});
        sent.fetch_add(1, std::memory_order_relaxed);
        const int online = sender->roomSlot < int(m_plan->roomSessions.size())
            ? m_plan->roomSessions[size_t(sender->roomSlot)]
            : 0;
        // A room with 10 sessions logged in adds 9. The max keeps a slot without a count from
        // adding -1.
        expectedDeliveries.fetch_add(std::max(online - 1, 0), std::memory_order_relaxed);
        service(sender);
    }
}

void LoadWorker::handleMessage(Session *session, const NetworkMessage &message)
{
    switch (message.type().toInt()) {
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
    case NetworkMessageType::TextMessageCreatedEvent: {
        const TextMessage &textMessage = static_cast<const TextMessageCreatedEvent &>(message).textMessage();
        const QString &text = textMessage.text();
        // Only texts in the form sendDue() writes are measured, and an event whose author is this
        // session's own user is skipped.
        if (!text.startsWith(QLatin1String("load ")) || textMessage.userId() == session->userId)
            return;
        const qint64 now = loadNowNs();
        // For "load 12 5000000" read at 7,500,000 ns, the key is 12 and the latency 2,500,000 ns,
        // stored as 2500 microseconds.
        const QStringList parts = text.split(QLatin1Char(' '));
        const qint64 key = parts.value(1).toLongLong();
        const qint64 latency = now - parts.value(2).toLongLong();
        m_deliveryMicros.push_back(quint32(std::clamp<qint64>(latency / 1000, 0, 0xffffffffLL)));
        // Pushed together with the latency, so that both vectors keep the same index; an arrival
        // 1.25 s after the start gives 12.
        m_deliveryTenths.push_back(quint16(std::clamp<qint64>((now - m_plan->sendStartNs) / 100'000'000, 0, 0xffff)));
        // Counts this worker's sessions only; a message's full count is the sum over the workers.
        Delivery &delivery = m_deliveries[key];
        ++delivery.count;
        delivery.maxLatencyNs = std::max(delivery.maxLatencyNs, latency);
        delivered.fetch_add(1, std::memory_order_relaxed);
        // Without read marks nothing would empty the list, so it is not filled.
        if (m_plan->readMarkIntervalNs > 0)
            session->unread.append(textMessage.textMessageId());
        return;
    }
    case NetworkMessageType::CreateTextMessageResponse: {
        const auto &response = static_cast<const CreateTextMessageResponse &>(message);
        const auto pending = m_pendingCreates.constFind(response.requestId());
        if (pending == m_pendingCreates.cend())
            return;
        // The key is read before the erase, which invalidates the iterator. Refused creates are
        // timed like accepted ones.
        SentMessage &sentMessage = m_sentMessages[*pending];
        m_pendingCreates.erase(pending);
        sentMessage.createAnsweredNs = loadNowNs();
        const qint64 answerNs = sentMessage.createAnsweredNs - sentMessage.sendNs;
        m_createMicros.push_back(quint32(std::max<qint64>(answerNs / 1000, 0)));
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

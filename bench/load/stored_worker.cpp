/*
 * Sends one worker's part of a fixed schedule of requests over its sessions and times the answers.
 * beginTurn takes the phase from the plan shared with main, sendTurn sends what is due, and
 * handleMessage leads responses to answer, which finds the request in m_pending by its id. The
 * schedule does not wait for answers, so a slow server meets the same load. The atomic counters
 * may be read during the run, the vectors of times only after join().
 */
#include "stored_worker.h"

#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "network_message.h"
#include "server_error_event.h"
#include "set_text_messages_read_timestamps_request.h"
#include "text_message_created_event.h"
#include "text_messages_in_room_request.h"
#include "text_messages_in_room_response.h"

#include <algorithm>
#include <cstdio>

using namespace client_server_protocol;

namespace {

// A page boundary above every id the server will hand out during a run: the newest page.
constexpr qint64 kAboveEveryId = qint64(1) << 62;
// How many arrived messages a session remembers for its next read mark.
constexpr qsizetype kUnreadKept = 64;

// A fixed mapping of a request number to [0, 1), so that the mix of a run does not depend on the thread count.
double unitOf(quint64 key)
{
    // The mixing steps of SplitMix64, which throw neighbouring request numbers far apart. The top
    // 53 bits fit a double exactly, so the quotient stays below 1.
    quint64 z = key + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return double(z >> 11) / double(quint64(1) << 53);
}

template <typename T>
T pick(const std::vector<T> &values, std::mt19937_64 &random)
{
    // The list must not be empty, as size() - 1 would wrap around; the callers check this first.
    return values[std::uniform_int_distribution<size_t>(0, values.size() - 1)(random)];
}

} // namespace

// The seed depends on the index alone, 29 for worker 0 and 7948 for worker 1, so each worker draws
// the same series on every run.
StoredWorker::StoredWorker(int index, StoredPlan *plan, SSL_CTX *context)
    : SessionWorker(index, plan, context)
    , m_plan(plan)
    , m_random(quint64(index) * 7919u + 29u)
{
}

StoredWorker::~StoredWorker()
{
    // The thread uses members of this class, so it has to end before they are destroyed and not
    // first in the base class.
    join();
}

bool StoredWorker::beginTurn(qint64)
{
    // Pairs with the release store in main: a worker that sees Send also sees sendStartNs.
    m_phase = m_plan->phase.load(std::memory_order_acquire);
    if (m_phase == StoredPhase::Stop)
        return false;
    // Runs once, on the first turn in Send. The senders are fixed here; a session lost later keeps
    // its place in the list. Starting at its own index and stepping by the worker count, worker 1
    // of 2 takes requests 1, 3, 5.
    if (m_phase == StoredPhase::Send && m_lastPhase != StoredPhase::Send) {
        for (const auto &session : m_sessions) {
            if (session->stage == Stage::Ready)
                m_senders.push_back(session.get());
        }
        m_nextRequest = m_index;
    }
    m_lastPhase = m_phase;
    return true;
}

qint64 StoredWorker::sendTurn(qint64 now, qint64 wakeNs)
{
    if (m_phase == StoredPhase::Send) {
        sendDue(now);
        // Brings the wake-up forward to the next request's due time; otherwise the worker could
        // sleep past it.
        if (m_nextRequest >= 0 && m_nextRequest < m_plan->requestCount)
            wakeNs = std::min(wakeNs, m_plan->sendStartNs + m_nextRequest * m_plan->periodNs);
    }
    return wakeNs;
}

// Each type that handleMessage acts on is listed here too; keep the two in step.
bool StoredWorker::isWanted(int type) const
{
    switch (type) {
    case NetworkMessageType::HandshakeResponse:
    case NetworkMessageType::LoginResponse:
    case NetworkMessageType::TextMessageCreatedEvent:
    case NetworkMessageType::CreateTextMessageResponse:
    case NetworkMessageType::SetTextMessagesReadTimestampsResponse:
    case NetworkMessageType::TextMessagesInRoomResponse:
    case NetworkMessageType::ServerErrorEvent:
    case NetworkMessageType::NetworkMessageWithCompressedArgsDataMark:
        return true;
    default:
        return false;
    }
}

qint64 StoredWorker::randomOffset(qint64 bound)
{
    std::uniform_int_distribution<qint64> spread(0, bound);
    return spread(m_random);
}

void StoredWorker::payloadsReceived(qsizetype count)
{
    eventsReceived.fetch_add(count, std::memory_order_relaxed);
}

// With equal shares 0.2 is a page, 0.5 a create and 0.9 a read mark. The last kind takes whatever
// is left, so rounding in the shares leaves no gap.
StoredRequestKind StoredWorker::kindOf(qint64 key) const
{
    const double u = unitOf(quint64(key));
    if (u < m_plan->shares[0])
        return StoredRequestKind::Page;
    if (u < m_plan->shares[0] + m_plan->shares[1])
        return StoredRequestKind::Create;
    return StoredRequestKind::ReadMark;
}

void StoredWorker::sendDue(qint64 now)
{
    const int workers = std::max(m_plan->workers, 1);
    // Catches up on everything overdue in one go, so a late turn delays requests but does not drop
    // them.
    while (m_nextRequest >= 0 && m_nextRequest < m_plan->requestCount && !m_senders.empty()
           && m_plan->sendStartNs + m_nextRequest * m_plan->periodNs <= now) {
        const qint64 key = m_nextRequest;
        m_nextRequest += workers;
        // key / workers counts this worker's own requests: keys 1, 3, 5 with 2 workers give 0, 1,
        // 2, so the sessions take turns.
        Session *session = m_senders[size_t(key / workers) % m_senders.size()];
        // The request is given up, not passed to another session, which would then carry more than
        // its share.
        if (session->stage != Stage::Ready) {
            unsent.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        sendRequest(session, kindOf(key));
        service(session);
    }
}

void StoredWorker::sendRequest(Session *session, StoredRequestKind kind)
{
    const StoredRoom &room = m_plan->rooms[size_t(session->roomSlot)];
    const quint32 requestId = nextRequestId();
    switch (kind) {
    case StoredRequestKind::Page: {
        // A client opening a room asks for its newest page; scrolling back, for one before a message it shows; a
        // discussion opens at its newest message.
        const double u = std::uniform_real_distribution<double>(0, 1)(m_random);
        // Parent 0 stands for the top level. With shares 0.2 and 0.3, a draw of 0.1 opens a
        // discussion, 0.3 the newest page and 0.7 a page further back. A room lacking the ids
        // needed falls back to its newest page.
        qint64 parentId = 0;
        qint64 boundary = kAboveEveryId;
        if (u < m_plan->discussionPageShare && !room.discussionParents.empty())
            parentId = pick(room.discussionParents, m_random);
        else if (u >= m_plan->discussionPageShare + m_plan->latestPageShare && !room.topLevelSample.empty())
            boundary = pick(room.topLevelSample, m_random);
        session->connection.send(TextMessagesInRoomRequest(requestId, room.roomId, parentId, boundary,
                                                           m_plan->pageSize, TextMessagesInRoomRequest::Previous));
        break;
    }
    case StoredRequestKind::Create: {
        const QString text = QStringLiteral("stored load %1 %2").arg(m_index).arg(requestId);
        session->connection.send(CreateTextMessageRequest(requestId, room.roomId, 0, TextMessageType::Regular,
                                                          TextMarkupType::TextPlain, text, QByteArray()));
        break;
    }
    case StoredRequestKind::ReadMark: {
        // What arrived since the last mark, the newest first; a session that got nothing marks older messages,
        // as a client does that scrolls back through what it had not read.
        QList<qint64> ids;
        while (!session->unread.isEmpty() && ids.size() < m_plan->readMarkIds)
            ids.append(session->unread.takeLast());
        // What did not fit is dropped: of 8 unread with 5 per mark, the newest 5 are marked and 3
        // forgotten.
        session->unread.clear();
        // Also fills up a short list, 2 arrived and 3 drawn for instance. The draws are
        // independent, so an id can occur twice.
        while (ids.size() < m_plan->readMarkIds && !room.messageSample.empty())
            ids.append(pick(room.messageSample, m_random));
        session->connection.send(SetTextMessagesReadTimestampsRequest(requestId, ids, {}));
        break;
    }
    }
    // The clock starts at the actual sending, not at the scheduled moment.
    m_pending.insert(requestId, Pending{kind, loadNowNs()});
    ++m_sentByKind[int(kind)];
    sent.fetch_add(1, std::memory_order_relaxed);
}

void StoredWorker::answer(quint32 requestId, bool ok)
{
    // An id that is unknown or already answered is ignored, so no request is counted twice.
    const auto pending = m_pending.constFind(requestId);
    if (pending == m_pending.cend())
        return;
    const qint64 micros = std::max<qint64>((loadNowNs() - pending->sendNs) / 1000, 0);
    // Decided by the time of sending: sent at 9.9 s and answered at 10.2 s still belongs to a
    // warm-up of 10 s.
    const bool warmingUp = pending->sendNs < m_plan->sendStartNs + m_plan->warmUpNs;
    // Capped to fit 32 bits, which is about 71 minutes in microseconds.
    const quint32 value = quint32(std::min<qint64>(micros, 0xffffffffLL));
    (warmingUp ? m_warmUpMicros : m_responseMicros)[int(pending->kind)].push_back(value);
    const size_t second = size_t(std::max<qint64>(pending->sendNs - m_plan->sendStartNs, 0) / 1'000'000'000);
    if (m_microsBySecond.size() <= second)
        m_microsBySecond.resize(second + 1);
    m_microsBySecond[second].push_back(value);
    m_pending.erase(pending);
    answered.fetch_add(1, std::memory_order_relaxed);
    // A refused request is also an answered one, and its time is kept.
    if (!ok)
        refused.fetch_add(1, std::memory_order_relaxed);
}

void StoredWorker::handleMessage(Session *session, const NetworkMessage &message)
{
    switch (message.type().toInt()) {
    case NetworkMessageType::TextMessageCreatedEvent: {
        const TextMessage &textMessage = static_cast<const TextMessageCreatedEvent &>(message).textMessage();
        // The session's own creates come back as events and are not unread messages to it.
        if (textMessage.userId() == session->userId)
            return;
        session->unread.append(textMessage.textMessageId());
        // Drops the oldest, so the list holds the 64 latest arrivals.
        if (session->unread.size() > kUnreadKept)
            session->unread.removeFirst();
        return;
    }
    case NetworkMessageType::TextMessagesInRoomResponse: {
        const auto &response = static_cast<const TextMessagesInRoomResponse &>(message);
        const qsizetype count = response.textMessages().size();
        m_pageMessages += count;
        m_emptyPages += count == 0;
        answer(response.requestId(), true);
        return;
    }
    case NetworkMessageType::CreateTextMessageResponse:
    case NetworkMessageType::SetTextMessagesReadTimestampsResponse: {
        const auto &response = static_cast<const Response &>(message);
        answer(response.requestId(), response.error().errorCode() == 0);
        return;
    }
    case NetworkMessageType::ServerErrorEvent:
        // It names no request: a page the server refused stays unanswered and is counted as such.
        if (serverErrors.fetch_add(1, std::memory_order_relaxed) < 3)
            std::fprintf(stderr, "server error event: %s\n",
                         qPrintable(static_cast<const ServerErrorEvent &>(message).explanation()));
        return;
    default:
        return;
    }
}

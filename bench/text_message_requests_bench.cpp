// Text message requests as the processor runs them for a logged-in client: the permission check of the request's
// type, the handler made by the factory, its answer. The database holds 1,000,000 messages in 10 rooms of 100,000
// (every tenth one in the discussion of the top-level message before it), written once per run through the
// SQLite storage alone before the cache and the engine start over it. The requester is a member of every room.
//
// Each request is timed on its own: p50_us and p99_us are its latency on the main thread. items_per_second also
// counts the end of each event-loop turn of 100 requests, where the turn's transaction is committed, as a running
// server commits it. The fan-out of the resulting events to connected clients is not part of it (see
// server_fan_out_bench): the members here have no sessions.
#include "bench_support.h"
#include "create_text_message_request.h"
#include "engine.h"
#include "network_message_processor.h"
#include "request_handler.h"
#include "response.h"
#include "room_dao.h"
#include "set_text_messages_read_timestamps_request.h"
#include "storage_cache.h"
#include "storage_impl.h"
#include "text_message_dao.h"
#include "text_message_engine.h"
#include "text_messages_in_room_request.h"
#include "user_dao.h"
#include "user_to_room_relation_dao.h"
#include "zuredu_dovado.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

using namespace client_server_protocol;

namespace {

constexpr int kRooms = 10;
constexpr int kMessagesPerRoom = 100000;
constexpr int kUsers = 10;
constexpr int kRequestsPerTurn = 100;

struct Server {
    QTemporaryDir dir;
    Engine *engine = nullptr;
    ZureduDovado *server = nullptr;
    NetworkMessageProcessor *processor = nullptr;
    QList<qint64> userIds;
    QList<qint64> roomIds;
    // Per room its first and last message id.
    QList<std::pair<qint64, qint64>> messageIds;
};

// Writes the users, rooms, memberships and messages straight into the SQLite storage.
void fill(Server &s, const QString &path)
{
    storage_impl::StorageImpl storage(path);
    UserDao *users = storage.userDao();
    for (int i = 0; i < kUsers; ++i) {
        const qint64 id = users->nextUserId();
        users->insertOrReplaceUser(User(id, QStringLiteral("user%1").arg(i), QStringLiteral("hash"),
                                        UserStatus::Active, false, UserProperties(), 1, 1));
        s.userIds.append(id);
    }
    RoomDao *rooms = storage.roomDao();
    TextMessageDao *messages = storage.textMessageDao();
    const QString text = QStringLiteral("A message of ordinary length, with a few words in it.");
    for (int r = 0; r < kRooms; ++r) {
        const qint64 roomId = rooms->nextRoomId();
        rooms->insertOrReplaceRoom(
            Room(roomId, RoomType::Public, QStringLiteral("room%1").arg(r), RoomProperties(), 1, 1));
        s.roomIds.append(roomId);
        for (qint64 userId : s.userIds) {
            storage.userToRoomRelationDao()->insertOrReplaceUserToRoomRelation(
                UserToRoomRelation(userId, roomId, UserToRoomRelationProperties()));
        }
        qint64 first = 0;
        qint64 topLevel = 0;
        for (int i = 0; i < kMessagesPerRoom; ++i) {
            const qint64 id = messages->nextTextMessageId();
            const qint64 time = 1700000000000 + id;
            const bool inDiscussion = i % 10 == 9;
            messages->insertTextMessage(TextMessage(id, s.userIds.at(i % kUsers), roomId, inDiscussion ? topLevel : 0,
                                                    TextMessageType::Regular, TextMarkupType::TextPlain, text,
                                                    TextMessageProperties(), time, time));
            if (!inDiscussion)
                topLevel = id;
            if (i == 0)
                first = id;
            if (i % 20000 == 19999)
                bench_support::finishTurn();
        }
        s.messageIds.append({first, topLevel});
    }
    bench_support::finishTurn();
}

Server &server()
{
    static std::unique_ptr<Server> instance;
    if (instance)
        return *instance;
    instance = std::make_unique<Server>();
    Server &s = *instance;
    const QString path = s.dir.filePath(QStringLiteral("zuredu_dovado_database_v9.db"));
    fill(s, path);
    StorageCache *cache = StorageCache::create(new storage_impl::StorageImpl(path), nullptr);
    s.engine = Engine::create(cache, nullptr);
    ZureduDovadoConfig config;
    config.m_listenHostPort = HostPort(QStringLiteral("127.0.0.1"), 0);
    config.m_attachmentsDir = s.dir.filePath(QStringLiteral("attachments"));
    s.server = new ZureduDovado(config, s.engine, nullptr);
    s.processor = new NetworkMessageProcessor(s.server, s.server);
    bench_support::atExit([&s] {
        delete s.server;
        bench_support::finishTurn();
        delete s.engine;
    });
    return s;
}

// Runs the requests that makeRequest gives one after the other, as the processor would for a permitted
// request of a logged-in client, and reports their latencies.
template <class MakeRequest>
void runRequests(benchmark::State &state, MakeRequest makeRequest)
{
    Server &s = server();
    const qint64 requester = s.userIds.first();
    std::vector<double> latencies;
    latencies.reserve(1 << 16);
    // Made before the clock runs.
    std::vector<decltype(makeRequest(s))> requests;
    for (benchmark::IterationCount i = 0; i < state.max_iterations; ++i)
        requests.push_back(makeRequest(s));
    int answered = 0;
    int inTurn = 0;
    size_t next = 0;
    for (auto _ : state) {
        const auto &request = requests.at(next++);
        const auto start = std::chrono::steady_clock::now();
        if (!s.processor->checkPermission(request, requester).isGranted()) {
            state.SkipWithError("the request was denied");
            break;
        }
        RequestHandler *handler = s.processor->createLoggedInRequestHandler(request, requester, QByteArray());
        QObject::connect(handler, &RequestHandler::responseCreated, s.server, [&answered](Response *response) {
            ++answered;
            delete response;
        });
        handler->startAndDeleteLater();
        latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (++inTurn == kRequestsPerTurn) {
            inTurn = 0;
            bench_support::finishTurn();
        }
    }
    bench_support::finishTurn();
    if (answered != int(latencies.size()))
        state.SkipWithError("a request was not answered");
    if (latencies.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) { return latencies.at(std::min(latencies.size() - 1, size_t(q * latencies.size()))); };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["stored_messages"] = double(s.engine->textMessageEngine()->textMessageCount());
    state.SetItemsProcessed(qint64(latencies.size()));
}

std::mt19937_64 &random()
{
    static std::mt19937_64 generator(42);
    return generator;
}

// A new top-level message in one of the rooms, in turn.
void BM_CreateTextMessage(benchmark::State &state)
{
    quint32 requestId = 0;
    runRequests(state, [&requestId](const Server &s) {
        ++requestId;
        return CreateTextMessageRequest(requestId, s.roomIds.at(requestId % kRooms), 0, TextMessageType::Regular,
                                        TextMarkupType::TextPlain,
                                        QStringLiteral("Lunch at noon in the small meeting room? Bring the slides."),
                                        QByteArray());
    });
}

// Ten messages of one room marked as read now, as a client marks what it has shown.
void BM_SetTextMessagesReadTimestamps(benchmark::State &state)
{
    quint32 requestId = 0;
    runRequests(state, [&requestId](const Server &s) {
        ++requestId;
        const auto [first, last] = s.messageIds.at(requestId % kRooms);
        const qint64 from = std::uniform_int_distribution<qint64>(first, last - 10)(random());
        QList<qint64> ids;
        for (qint64 id = from; id < from + 10; ++id)
            ids.append(id);
        return SetTextMessagesReadTimestampsRequest(requestId, ids, {});
    });
}

// A page of 50 top-level messages before a random place of a room of 100,000, with their attachments and the
// sizes of their discussions.
void BM_TextMessagesInRoomPage(benchmark::State &state)
{
    quint32 requestId = 0;
    runRequests(state, [&requestId](const Server &s) {
        ++requestId;
        const auto [first, last] = s.messageIds.at(requestId % kRooms);
        const qint64 boundary = std::uniform_int_distribution<qint64>(first + 100, last)(random());
        return TextMessagesInRoomRequest(requestId, s.roomIds.at(requestId % kRooms), 0, boundary, 50,
                                         TextMessagesInRoomRequest::Previous);
    });
}

BENCHMARK(BM_CreateTextMessage)->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(BM_SetTextMessagesReadTimestamps)->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(BM_TextMessagesInRoomPage)->Unit(benchmark::kMicrosecond)->Iterations(20000);

} // namespace

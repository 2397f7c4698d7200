// A text message created in a room whose members all have a session with a connection: the main thread's time
// to hand the TextMessageCreatedEvent to every connection, and the bytes encoded for it, once the socket workers
// have written it. BM_FanOut is the engine event handler as the server runs it (one copy of the message, its
// frame encoded once and shared by all workers); BM_FanOutCopyPerConnection is the same list served by
// TcpConnection::sendToClient on each entry (a copy per connection, each encoded by its own worker), for comparison.
//
// Every connection is a real TcpConnection with its socket worker on the real worker threads; the socket under
// it is a stand-in that reports itself connected and discards what is written, so that 10,000 connections need
// no TLS handshakes and no file descriptors, and the workers' cost stays that of framing and buffering.
#include "bench_server.h"
#include "bench_support.h"
#include "data_sync_required_event_sender.h"
#include "engine.h"
#include "engine_event_handler.h"
#include "engine_population.h"
#include "shared_outgoing_message.h"
#include "room_properties.h"
#include "tcp_connection.h"
#include "tcp_connection_finder.h"
#include "tcp_connection_pool.h"
#include "text_message.h"
#include "text_message_created_event.h"
#include "text_message_engine_events.h"
#include "text_message_set.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include "connected_sessions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTcpSocket>
#include <QThread>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using bench_connected_sessions::waitForWorkers;

namespace {

struct Room {
    std::unique_ptr<bench_population::EngineDatabase> database;
    Engine *engine = nullptr;
    ZureduDovado *server = nullptr;
    EngineEventHandler *handler = nullptr;
    qint64 roomId = 0;
    qint64 authorId = 0;
};

Room &room(int memberCount)
{
    static std::map<int, std::unique_ptr<Room>> rooms;
    auto &slot = rooms[memberCount];
    if (slot)
        return *slot;
    slot = std::make_unique<Room>();
    Room &r = *slot;
    r.database = std::make_unique<bench_population::EngineDatabase>(QStringLiteral("fan_out.db"));
    const QList<qint64> userIds = r.database->addUsers(memberCount, -1);
    r.roomId = r.database->addRoomOfAll(userIds);
    r.authorId = userIds.first();
    r.engine = r.database->startEngine();

    r.server = bench_server::startServer(*r.database, r.engine);
    r.handler = new EngineEventHandler(r.server, r.server);
    bench_server::connectSessions(r.server, userIds, 1);
    return r;
}

TextMessage message(const Room &r, qint64 id)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return TextMessage(id, r.authorId, r.roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                       QStringLiteral("Lunch at noon in the small meeting room? Bring the slides for the review."),
                       TextMessageProperties(), now, now);
}

void report(benchmark::State &state, qint64 encodedBefore)
{
    waitForWorkers();
    const double messages = double(state.iterations());
    state.counters["encoded_bytes_per_message"] =
        double(SharedOutgoingMessage::totalEncodedBytes() - encodedBefore) / messages;
    state.counters["connections"] = double(state.range(0));
}

void BM_FanOut(benchmark::State &state)
{
    Room &r = room(int(state.range(0)));
    qint64 id = 1000000;
    const qint64 encodedBefore = SharedOutgoingMessage::totalEncodedBytes();
    for (auto _ : state) {
        const TextMessagesCreatedEngineEvent event(TextMessageSet(QList<TextMessage>{message(r, ++id)}), true);
        r.handler->onEngineEvent(event);
        state.PauseTiming();
        // The workers' queues are emptied between messages, as between requests of a running server.
        waitForWorkers();
        state.ResumeTiming();
    }
    report(state, encodedBefore);
}

void BM_FanOutCopyPerConnection(benchmark::State &state)
{
    Room &r = room(int(state.range(0)));
    qint64 id = 2000000;
    const qint64 encodedBefore = SharedOutgoingMessage::totalEncodedBytes();
    for (auto _ : state) {
        const client_server_protocol::TextMessageCreatedEvent event(message(r, ++id));
        for (TcpConnection *connection : TcpConnectionFinder(r.server).connectionsOfRoomMembers(r.roomId))
            connection->sendToClient(event);
        state.PauseTiming();
        waitForWorkers();
        state.ResumeTiming();
    }
    report(state, encodedBefore);
}

BENCHMARK(BM_FanOut)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_FanOutCopyPerConnection)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Iterations(50);

} // namespace

// Request handlers of calls and camera video as the processor starts them for a logged-in client, with every
// other member of the room holding a session with a connection and its socket worker. Timed is the main thread's
// work: the handler made by the factory, what it looks up, the events it hands to the connections, its answer.
// The socket workers' encoding runs on their own threads and is waited for between iterations, untimed.
//
// BM_StartCallRingingRoom: a call started in a room of N members, every member named as callee, none in a call
// yet: each member's session gets an IncomingCallEvent on its connection.
//
// BM_SvcFrameRelay: a scalable camera frame of three layers (3, 12 and 40 KiB) from a member who streams to the
// room, to the N other members who watch it. Each watcher's quality bookkeeping prepares its own event, cut to the
// layers its level allows; half of the watchers confirm every event and keep their level, the other half confirm
// late (their events count as pending for a while) and are cut down by the bookkeeping. The counters give the
// watchers reached per frame and the mean layers per event.
//
// Every connection is a real TcpConnection on the real worker threads; the socket under it reports itself
// connected and discards what is written, so the workers' cost stays that of framing and buffering.
#include "bench_server.h"
#include "bench_support.h"
#include "engine.h"
#include "engine_population.h"
#include "network_message_processor.h"
#include "request_handler.h"
#include "response.h"
#include "shared_outgoing_message.h"
#include "start_call_request.h"
#include "svc_video_frame_event_confirmation_command.h"
#include "svc_video_quality_manager.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "transmit_svc_video_frame_request.h"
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

using namespace client_server_protocol;
using bench_connected_sessions::waitForWorkers;

namespace {

struct Room {
    std::unique_ptr<bench_population::EngineDatabase> database;
    ZureduDovado *server = nullptr;
    NetworkMessageProcessor *processor = nullptr;
    qint64 roomId = 0;
    QList<qint64> userIds;
    // One per member, in the order of userIds; the first member is the caller and the camera's sender.
    QList<UserSession *> sessions;
};

Room &room(int memberCount)
{
    static std::map<int, std::unique_ptr<Room>> rooms;
    auto &slot = rooms[memberCount];
    if (slot)
        return *slot;
    slot = std::make_unique<Room>();
    Room &r = *slot;
    r.database = std::make_unique<bench_population::EngineDatabase>(QStringLiteral("call_media.db"));
    r.userIds = r.database->addUsers(memberCount, -1);
    r.roomId = r.database->addRoomOfAll(r.userIds);
    Engine *engine = r.database->startEngine();

    r.server = bench_server::startServer(*r.database, engine);
    r.processor = new NetworkMessageProcessor(r.server, r.server);
    r.sessions = bench_server::connectSessions(r.server, r.userIds, 21);
    return r;
}

// Starts the request's handler as the processor starts it for the first member, and drops its answer.
void handle(Room &r, const Request &request)
{
    RequestHandler *handler =
        r.processor->createLoggedInRequestHandler(request, r.userIds.first(), r.sessions.first()->userSessionId());
    QObject::connect(handler, &RequestHandler::responseCreated, handler, [](Response *response) { delete response; });
    handler->startAndDeleteLater();
}

void BM_StartCallRingingRoom(benchmark::State &state)
{
    Room &r = room(int(state.range(0)));
    const StartCallRequest request(1, r.roomId, FlatSet<qint64>(r.userIds.mid(1)));
    const qint64 encodedBefore = SharedOutgoingMessage::totalEncodedBytes();
    for (auto _ : state) {
        handle(r, request);
        state.PauseTiming();
        waitForWorkers();
        state.ResumeTiming();
    }
    state.counters["sessions_rung"] = double(state.range(0) - 1);
    state.counters["encoded_bytes_per_call"] =
        double(SharedOutgoingMessage::totalEncodedBytes() - encodedBefore) / double(state.iterations());
}

SvcVideoFrame frame(int sequenceNumber)
{
    const QList<SvcVideoFrameLayer> layers = {
        SvcVideoFrameLayer(QSize(320, 180), 1, QByteArray(3 * 1024, 'a')),
        SvcVideoFrameLayer(QSize(640, 360), 2, QByteArray(12 * 1024, 'b')),
        SvcVideoFrameLayer(QSize(1280, 720), 3, QByteArray(40 * 1024, 'c')),
    };
    return SvcVideoFrame(sequenceNumber, sequenceNumber % 30 == 0, layers, QSize(1280, 720));
}

void BM_SvcFrameRelay(benchmark::State &state)
{
    Room &r = room(int(state.range(0)) + 1);
    UserSession *sender = r.sessions.first();
    sender->setUserIntercomSummary(UserIntercomSummary(sender->userId(), {}, {}, {}, {r.roomId}));
    for (UserSession *watcher : r.sessions.mid(1))
        watcher->setUserIntercomSummary(UserIntercomSummary(watcher->userId(), {}, {}, {r.roomId}, {}));
    waitForWorkers();

    // Each watcher's event ids run from 1; a watcher confirms what it has been sent.
    QList<qint64> nextEventIds(r.sessions.size(), 1);
    qint64 events = 0;
    qint64 layers = 0;
    int sequenceNumber = 0;
    for (auto _ : state) {
        const TransmitSvcVideoFrameRequest request(1, frame(++sequenceNumber));
        handle(r, request);
        state.PauseTiming();
        waitForWorkers();
        for (qsizetype i = 1; i < r.sessions.size(); ++i) {
            SvcVideoQualityManager *manager = r.sessions.at(i)->svcVideoQualityManager();
            const bool isLate = i % 2 == 0;
            // A late watcher confirms only when eight events wait, with a clock 200 ms behind the sender's.
            if (isLate && manager->pendingDeliveryCount() < 8)
                continue;
            const qint64 now = QDateTime::currentMSecsSinceEpoch() - (isLate ? 200 : 0);
            while (manager->pendingDeliveryCount() > 0)
                manager->onSvcVideoFrameEventConfirmation(SvcVideoFrameEventConfirmationCommand(nextEventIds[i]++, now));
        }
        state.ResumeTiming();
    }
    for (qsizetype i = 1; i < r.sessions.size(); ++i) {
        events += nextEventIds.at(i) - 1 + r.sessions.at(i)->svcVideoQualityManager()->pendingDeliveryCount();
        for (const SvcVideoStreamStatistics &stream : r.sessions.at(i)->svcVideoQualityManager()->streamStatistics())
            layers += stream.qualityLevel();
    }
    state.counters["watchers"] = double(state.range(0));
    state.counters["events_per_frame"] = double(events) / double(state.iterations());
    state.counters["final_mean_layers"] = double(layers) / double(state.range(0));
}

BENCHMARK(BM_StartCallRingingRoom)->Arg(1000)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_SvcFrameRelay)->Arg(50)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace

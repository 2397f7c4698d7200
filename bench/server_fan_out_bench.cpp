// A text message created in a room whose members all have a session with a connection: the main thread's time
// to hand the TextMessageCreatedEvent to every connection, and the bytes encoded for it, once the socket workers
// have written it. BM_FanOut is the engine event handler as the server runs it (one copy of the message, its
// frame encoded once and shared by all workers); BM_FanOutCopyPerConnection is the same list served by
// TcpConnection::sendToClient on each entry (a copy per connection, each encoded by its own worker), for comparison.
//
// BM_SnapshotsToAStalledReader: a camera's 1 MiB snapshots sent to one connection whose reader has taken two slices
// and then nothing (a client far behind): each snapshot replaces the one waiting before it, and the process's
// processor time per snapshot is what the connection costs for frames it never gets.
//
// Every connection is a real TcpConnection with its socket worker on the real worker threads; the socket under
// it is a stand-in that reports itself connected and discards what is written, so that 10,000 connections need
// no TLS handshakes and no file descriptors, and the workers' cost stays that of framing and buffering.
#include "bench_server.h"
#include "bench_support.h"
#include "camera_snapshot_broadcast.h"
#include "data_sync_required_event_sender.h"
#include "engine.h"
#include "engine_event_handler.h"
#include "engine_population.h"
#include "shared_outgoing_message.h"
#include "room_properties.h"
#include "impl/tcp_socket_worker_thread.h"
#include "tcp_connection.h"
#include "tcp_connection_list.h"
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

// A reader that has stopped: the socket takes two slices and then holds them, never sending.
class StalledSocket : public QTcpSocket
{
public:
    StalledSocket()
    {
        setSocketState(QAbstractSocket::ConnectedState);
        setOpenMode(QIODevice::ReadWrite);
    }
    qint64 bytesToWrite() const override { return m_held; }

protected:
    qint64 writeData(const char *, qint64 size) override
    {
        const qint64 taken = std::min(size, 2 * 65536 - m_held);
        m_held += taken;
        return taken;
    }
    qint64 readData(char *, qint64) override { return 0; }

private:
    qint64 m_held = 0;
};

void BM_SnapshotsToAStalledReader(benchmark::State &state)
{
    TcpConnection::setPingTimeout(24 * 3600 * 1000);
    auto *pool = new TcpConnectionPool(nullptr);
    TcpConnectionList reader;
    const QMetaObject::Connection noted =
        QObject::connect(pool, &TcpConnectionPool::connectionCreated, pool,
                         [&reader](TcpConnection *connection) { reader.append(connection); });
    pool->onNewDataFrameConnection(new StalledSocket);
    QObject::disconnect(noted);
    reader.first()->setClientProtocolVersion(1);
    tcp_connection_impl::handlePostedEventsOfSocketWorkerThreads();
    QByteArray picture(1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7919 % 251);
    qint64 round = 0;
    const qint64 encodedBefore = SharedOutgoingMessage::totalEncodedBytes();
    // A burst of snapshots an iteration, and then a wait for the workers: the wait's wake-ups of every worker thread
    // cost more than a snapshot does, and are not the connection's.
    constexpr int kBurst = 50;
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i)
            reader.sendLatestToClients(client_server_protocol::CameraSnapshotBroadcast(++round, picture), {51, 7});
        tcp_connection_impl::handlePostedEventsOfSocketWorkerThreads();
    }
    const double snapshots = double(state.iterations()) * kBurst;
    state.counters["encoded_bytes_per_snapshot"] =
        double(SharedOutgoingMessage::totalEncodedBytes() - encodedBefore) / snapshots;
    // The process's processor time per snapshot, in seconds.
    state.counters["cpu_per_snapshot"] =
        benchmark::Counter(snapshots, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    delete pool;
    tcp_connection_impl::handlePostedEventsOfSocketWorkerThreads();
    QCoreApplication::processEvents();
}

BENCHMARK(BM_FanOut)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_FanOutCopyPerConnection)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_SnapshotsToAStalledReader)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->Iterations(40);

} // namespace

// One member of a room of 1,000 sets a picture of almost 6 MB while 200 of the members are connected and read: the
// whole change as the processor starts it, from the request to its answer and to the frame every reader's socket
// worker has written. The figures are the time of the change and the main thread's CPU until the answer and the
// readers' frame are handed on: what every other client of the server waits for while a picture is decoded, stored
// and fanned out.
//
// The connections are real TcpConnections with their socket workers on the real worker threads over sockets that
// discard what they are sent (connected_sessions.h), so that the figure is the server's and not that of 200 TLS
// readers.
#include "bench_server.h"
#include "bench_support.h"
#include "connected_sessions.h"
#include "engine_event_handler.h"
#include "engine_population.h"
#include "network_message_processor.h"
#include "request_handler.h"
#include "set_user_picture_request.h"
#include "shared_outgoing_message.h"
#include "user_session.h"
#include "zuredu_dovado.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <memory>

using namespace client_server_protocol;
using bench_connected_sessions::waitForWorkers;

namespace {

constexpr int kMembers = 1000;
constexpr int kReaders = 200;

struct Room {
    std::unique_ptr<bench_population::EngineDatabase> database;
    ZureduDovado *server = nullptr;
    NetworkMessageProcessor *processor = nullptr;
    QList<qint64> userIds;
    // The setter's session id, not its session: a connection whose queue passes its limit is cut, and its session
    // ends with it; the setter is one of the readers.
    QByteArray setterSessionId;
    // Random pixels, which PNG does not make smaller: 1400 x 1400 RGB, about 5.9 MB.
    QByteArray picture;
};

QByteArray randomPng(int side)
{
    QImage image(side, side, QImage::Format_RGB888);
    for (int y = 0; y < side; ++y)
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(image.scanLine(y)), side * 3 / 4);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 100);
    return bytes;
}

Room &room()
{
    static std::unique_ptr<Room> slot;
    if (slot)
        return *slot;
    slot = std::make_unique<Room>();
    Room &r = *slot;
    r.database = std::make_unique<bench_population::EngineDatabase>(QStringLiteral("user_picture_fan_out.db"));
    r.userIds = r.database->addUsers(kMembers, -1);
    r.database->addRoomOfAll(r.userIds);
    Engine *engine = r.database->startEngine();
    r.server = bench_server::startServer(*r.database, engine);
    new EngineEventHandler(r.server, r.server);
    r.processor = new NetworkMessageProcessor(r.server, r.server);
    const QList<UserSession *> sessions = bench_server::connectSessions(r.server, r.userIds.mid(0, kReaders), 21);
    r.setterSessionId = sessions.first()->userSessionId();
    r.picture = randomPng(1400);
    return r;
}

void BM_UserPictureFanOut(benchmark::State &state)
{
    Room &r = room();
    const qint64 encodedBefore = SharedOutgoingMessage::totalEncodedBytes();
    double mainThreadSeconds = 0;
    quint32 requestId = 0;
    for (auto _ : state) {
        const double cpuBefore = bench_support::threadCpuSeconds();
        const SetUserPictureRequest request(++requestId, r.userIds.first(), r.picture, UserPictureProperties());
        RequestHandler *handler =
            r.processor->createLoggedInRequestHandler(request, r.userIds.first(), r.setterSessionId);
        bool answered = false;
        QObject::connect(handler, &RequestHandler::responseCreated, handler, [&answered](Response *response) {
            if (response->error().errorCode() != 0)
                qFatal("The picture was refused: %s", qPrintable(response->error().errorText()));
            delete response;
            answered = true;
        });
        handler->startAndDeleteLater();
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        bench_support::finishTurn();
        // The main thread's part ends here: the frame is handed to the workers.
        mainThreadSeconds += bench_support::threadCpuSeconds() - cpuBefore;
        // The frame is encoded on the pool; the workers write it once they are told, through this thread, that it
        // exists.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        waitForWorkers();
    }
    const double pictures = double(state.iterations());
    state.counters["main_thread_ms_per_picture"] = mainThreadSeconds * 1000 / pictures;
    state.counters["encoded_bytes_per_picture"] =
        double(SharedOutgoingMessage::totalEncodedBytes() - encodedBefore) / pictures;
    state.counters["picture_bytes"] = double(r.picture.size());
}

// The stand-in sockets take every byte at once, yet a worker that falls behind (a slow or loaded machine, a sanitized
// build) leaves the pictures in its connections' queues: five stay below the 40 MiB at which a connection is cut.
BENCHMARK(BM_UserPictureFanOut)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

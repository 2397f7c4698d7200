// An administrator imports 10,000 users into 100 public rooms of a server that has 1,000 users already (each
// imported user joins two rooms, one of them as a moderator every tenth time): the import request handler as the
// processor makes it, from the request to its answer.
//
// Counters: stall_ms is the longest time the event loop did not turn during the run (a 1 ms timer notes the gaps;
// the storing of all accounts and memberships happens in one turn), engine_events the engine events that reached
// listeners (the import holds back one per account and membership and then announces each changed room once).
// "NoPasswords" imports
// accounts without passwords (the unusable stored form), so it measures the storing alone; "Passwords" gives every
// account a password, each hashed into its salted stored form on the password store's pool first.
#include "bench_server.h"
#include "bench_support.h"
#include "engine.h"
#include "engine_event.h"
#include "engine_population.h"
#include "import_users_request.h"
#include "network_message_processor.h"
#include "password_store.h"
#include "request_handler.h"
#include "user_engine.h"
#include "user_set.h"
#include "zuredu_dovado.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int ExistingUserCount = 1000;
constexpr int RoomCount = 100;
constexpr int ImportCount = 10000;

struct Fixture {
    bench_population::EngineDatabase database{QStringLiteral("user_import.db")};
    Engine *engine = nullptr;
    ZureduDovado *server = nullptr;
    NetworkMessageProcessor *processor = nullptr;
    qint64 adminId = 0;
    QList<qint64> roomIds;
    int importRuns = 0;
};

Fixture &fixture()
{
    static const std::unique_ptr<Fixture> instance = [] {
        auto f = std::make_unique<Fixture>();
        f->adminId = f->database.addUsers(ExistingUserCount, 0).constFirst();
        for (int i = 0; i < RoomCount; ++i)
            f->roomIds.append(f->database.addRoom(RoomType::Public, QStringLiteral("room%1").arg(i)));
        f->engine = f->database.startEngine();
        f->server = bench_server::startServer(f->database, f->engine);
        f->processor = new NetworkMessageProcessor(f->server, f->server);
        return f;
    }();
    return *instance;
}

// Names not yet taken: every run imports new accounts.
QList<UserToImport> usersToImport(Fixture &f, bool withPasswords)
{
    const int run = f.importRuns++;
    QList<UserToImport> users;
    users.reserve(ImportCount);
    for (int i = 0; i < ImportCount; ++i) {
        const qint64 memberRoom = f.roomIds.at(i % RoomCount);
        const qint64 otherRoom = f.roomIds.at((i / RoomCount + i + 1) % RoomCount);
        const bool moderates = i % 10 == 0;
        users.append(UserToImport(QStringLiteral("run%1-user%2").arg(run).arg(i),
                                  withPasswords ? QStringLiteral("password-%1").arg(i) : QString(),
                                  UserStatus::Active, false, UserProperties(), FlatSet<qint64>({memberRoom, otherRoom}),
                                  moderates ? FlatSet<qint64>({otherRoom}) : FlatSet<qint64>()));
    }
    return users;
}

void runImport(benchmark::State &state, bool withPasswords)
{
    Fixture &f = fixture();
    qint64 longestStallMsec = 0;
    qint64 engineEvents = 0;
    const QMetaObject::Connection counting =
        QObject::connect(f.engine, &Engine::engineEvent, [&engineEvents](const EngineEvent &) { ++engineEvents; });
    for (auto _ : state) {
        state.PauseTiming();
        const client_server_protocol::ImportUsersRequest request(1, usersToImport(f, withPasswords));
        const qint64 usersBefore = f.engine->userEngine()->allUsers().users().size();
        state.ResumeTiming();

        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestStallMsec = qMax(longestStallMsec, sinceTick.restart());
        });
        bool answered = false;
        RequestHandler *handler = f.processor->createLoggedInRequestHandler(request, f.adminId, QByteArray());
        QObject::connect(handler, &RequestHandler::responseCreated,
                         [&answered](client_server_protocol::Response *response) {
                             answered = true;
                             delete response;
                         });
        sinceTick.start();
        ticker.start();
        handler->startAndDeleteLater();
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Without passwords the answer comes within the turn that started the handler.
        longestStallMsec = qMax(longestStallMsec, sinceTick.elapsed());
        ticker.stop();

        state.PauseTiming();
        bench_support::finishTurn();
        if (f.engine->userEngine()->allUsers().users().size() != usersBefore + ImportCount)
            state.SkipWithError("not every user was imported");
        state.ResumeTiming();
    }
    QObject::disconnect(counting);
    state.SetItemsProcessed(state.iterations() * ImportCount);
    state.counters["stall_ms"] = double(longestStallMsec);
    state.counters["engine_events"] = double(engineEvents) / double(state.iterations());
}

void BM_ImportUsers_NoPasswords(benchmark::State &state)
{
    runImport(state, false);
}
BENCHMARK(BM_ImportUsers_NoPasswords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ImportUsers_Passwords(benchmark::State &state)
{
    runImport(state, true);
}
BENCHMARK(BM_ImportUsers_Passwords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

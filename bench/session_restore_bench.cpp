// The server's start-up with preserved sessions: building the server object with its session info watcher and
// preserver, and the restore on the first event-loop turn (taking the snapshots out of the database, creating a
// session per snapshot, writing each one back and committing the turn), for growing numbers of snapshots of web
// and iOS sessions of 1,000 users on a real database file. Each run stores the snapshots anew before the clock
// starts and deletes the server after it stops.
//
// The server reads its self-signed certificate from the database: one server built before the runs makes it.
#include "bench_support.h"
#include "engine.h"
#include "engine_population.h"
#include "user_session.h"
#include "user_session_info_watcher.h"
#include "user_session_pool.h"
#include "user_session_preserver.h"
#include "user_session_snapshot_engine.h"
#include "zuredu_dovado.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int UserCount = 1000;

struct Fixture {
    bench_population::EngineDatabase database{QStringLiteral("sessions.db")};
    QList<qint64> userIds;
    Engine *engine = nullptr;
    ZureduDovadoConfig config;
};

Fixture &fixture()
{
    static const std::unique_ptr<Fixture> instance = [] {
        auto f = std::make_unique<Fixture>();
        f->userIds = f->database.addUsers(UserCount, -1);
        f->engine = f->database.startEngine();
        f->config.m_attachmentsDir = f->database.filePath(QStringLiteral("attachments"));
        delete new ZureduDovado(f->config, f->engine, nullptr);
        bench_support::finishTurn();
        return f;
    }();
    return *instance;
}

QList<UserSessionSnapshot> snapshots(const Fixture &f, int count)
{
    QList<UserSessionSnapshot> list;
    list.reserve(count);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const UserSessionSnapshotProperties web(ClientType(ClientType::Web), {}, {}, {}, false,
                                            UserPushNotificationOptions());
    const UserSessionSnapshotProperties phone(ClientType(ClientType::iOS), QStringLiteral("apns-device-token"),
                                              QStringLiteral("voip-device-token"), QByteArray(32, 'k'), true,
                                              UserPushNotificationOptions());
    for (int i = 0; i < count; ++i)
        list.append(UserSessionSnapshot(UserSession::generateUserSessionId(), f.userIds.at(i % UserCount),
                                        i % 2 ? phone : web, now));
    return list;
}

void BM_StartUpWithPreservedSessions(benchmark::State &state)
{
    Fixture &f = fixture();
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        f.engine->userSessionSnapshotEngine()->replaceAllUserSessionSnapshots(snapshots(f, count));
        bench_support::finishTurn();
        state.ResumeTiming();

        auto *server = new ZureduDovado(f.config, f.engine, nullptr);
        new UserSessionInfoWatcher(server);
        new UserSessionPreserver(server);
        bench_support::finishTurn();

        state.PauseTiming();
        if (server->userSessionPool()->userSessionCount() != count)
            state.SkipWithError("not every session was restored");
        delete server;
        bench_support::finishTurn();
        state.ResumeTiming();
    }
    state.counters["sessions"] = count;
    state.counters["per_session"] =
        benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_StartUpWithPreservedSessions)->Arg(0)->Arg(1000)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

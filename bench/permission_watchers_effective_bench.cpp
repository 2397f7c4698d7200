// The settled permissions of one user, as the permission watchers ask for them. 10,000 users and 1,000 public
// rooms of 50 members each (every user in 5 rooms), each room with a restriction of its own, each membership with
// a personal set and the server's basic sets stored, over the storage cache on a real database file.
//
// The room benchmarks run for three requesters (the argument): 0 a plain member of the 100 rooms asked about,
// 1 a user in none of them, 2 an administrator who is a member of the same rooms. The room asked about changes
// with every iteration, among those 100 rooms.
//
// BM_KeptRoomPermissions and BM_KeptGlobalPermissions answer from the cache; BM_DerivedRoomPermissions and
// BM_DerivedGlobalPermissions read the rows and the server's sets and derive afresh, as every check would
// without the cache. BM_WatcherDecision is one decision of the request path: a watcher over one room permission
// built without a parent, its permission read, the watcher deleted.
#include "bench_support.h"
#include "effective_permissions_cache.h"
#include "effective_permissions_calculator.h"
#include "engine.h"
#include "engine_population.h"
#include "permission_watcher.h"
#include "room_engine.h"
#include "server_property_engine.h"
#include "user_engine.h"
#include "user_to_room_relation_engine.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int UserCount = 10000;
constexpr int RoomCount = 1000;
constexpr int MembersPerRoom = 50;
constexpr int AskedRoomCount = 100;

const PermissionState kDenied(PermissionState::Denied);
const PermissionState kGranted(PermissionState::Granted);

struct Fixture {
    bench_population::EngineDatabase database{QStringLiteral("effective.db")};
    Engine *engine = nullptr;
    qint64 requesters[3] = {};
    QList<qint64> roomIds;
};

Fixture &fixture()
{
    static const std::unique_ptr<Fixture> instance = [] {
        auto f = std::make_unique<Fixture>();
        bench_population::EngineDatabase &db = f->database;
        // Each user's set of his own, as the server reads them from the database.
        const QList<qint64> userIds = db.addUsers(UserCount, 2, [](int) {
            UserProperties properties;
            properties.setPersonalGlobalPermissions(GlobalPermissions::Builder().uiCanSeeTaskBoard(kDenied).build());
            return properties;
        });
        f->requesters[0] = userIds.at(0);
        f->requesters[1] = userIds.at(1);
        f->requesters[2] = userIds.at(2);

        UserToRoomRelationProperties membership;
        membership.setPersonalRoomPermissions(RoomPermissions::Builder().canShareScreen(kGranted).build());
        RoomProperties roomProperties;
        roomProperties.setSpecificRoomPermissions(
            RoomPermissions::Builder().canShareScreen(kDenied).canSendNudge(kDenied).build());
        int next = 3;
        for (int r = 0; r < RoomCount; ++r) {
            const qint64 roomId = db.addRoom(RoomType::Public, QStringLiteral("room%1").arg(r), roomProperties);
            QList<qint64> members;
            if (r < AskedRoomCount)
                members << f->requesters[0] << f->requesters[2];
            while (members.size() < MembersPerRoom)
                members.append(userIds.at(next++ % UserCount));
            for (qint64 member : std::as_const(members))
                db.relate(member, roomId, membership);
            if (r < AskedRoomCount)
                f->roomIds.append(roomId);
        }
        f->engine = db.startEngine();
        ServerPropertyEngine *properties = f->engine->serverPropertyEngine();
        properties->setBasicGlobalPermissions(
            GlobalPermissions::Builder(GlobalPermissions::allGranted()).uiCanSeeMeetingBoard(kDenied).build());
        properties->setBasicPublicRoomPermissions(
            RoomPermissions::Builder(RoomPermissions::allGranted()).canRecordMeetings(kDenied).build());
        properties->setBasicPrivateRoomPermissions(RoomPermissions::allGranted());
        bench_support::finishTurn();
        return f;
    }();
    return *instance;
}

// What the request path does for a rule that rests on one room permission.
class ShareScreenBenchWatcher : public PermissionWatcher
{
public:
    ShareScreenBenchWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine)
        : PermissionWatcher(requesterUserId, engine, nullptr)
        , m_roomId(roomId)
    {
        updatePermission();
    }
    PermissionWatcher *clone(QObject *parent) const override
    {
        Q_UNUSED(parent);
        return nullptr;
    }

protected:
    Permission determinePermission() const override
    {
        if (isRequesterActiveAdmin())
            return Permission::granted();
        if (requesterRoomPermissions(m_roomId).canShareScreen() != PermissionState::Granted)
            return Permission::denied(QStringLiteral("Screen sharing is not allowed in this room"));
        return Permission::granted();
    }

private:
    qint64 m_roomId;
};

void BM_KeptRoomPermissions(benchmark::State &state)
{
    Fixture &f = fixture();
    const qint64 requester = f.requesters[state.range(0)];
    int i = 0;
    for (auto _ : state) {
        const qint64 roomId = f.roomIds.at(i++ % AskedRoomCount);
        benchmark::DoNotOptimize(EffectivePermissionsCalculator::calculateRoomPermissions(requester, roomId, f.engine));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeptRoomPermissions)->ArgName("requester")->DenseRange(0, 2)->Unit(benchmark::kNanosecond);

void BM_DerivedRoomPermissions(benchmark::State &state)
{
    Fixture &f = fixture();
    const qint64 requester = f.requesters[state.range(0)];
    Engine *engine = f.engine;
    int i = 0;
    for (auto _ : state) {
        const qint64 roomId = f.roomIds.at(i++ % AskedRoomCount);
        benchmark::DoNotOptimize(EffectivePermissionsCalculator::deriveRoomPermissions(
            engine->userEngine()->userByUserId(requester), engine->roomEngine()->roomByRoomId(roomId),
            engine->userToRoomRelationEngine()->userToRoomRelationByUserIdAndRoomId(requester, roomId),
            engine->serverPropertyEngine()->basicPublicRoomPermissions(),
            engine->serverPropertyEngine()->basicPrivateRoomPermissions()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DerivedRoomPermissions)->ArgName("requester")->DenseRange(0, 2)->Unit(benchmark::kNanosecond);

void BM_KeptGlobalPermissions(benchmark::State &state)
{
    Fixture &f = fixture();
    const qint64 requester = f.requesters[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(EffectivePermissionsCalculator::calculateGlobalPermissions(requester, f.engine));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeptGlobalPermissions)->ArgName("requester")->DenseRange(0, 2)->Unit(benchmark::kNanosecond);

void BM_DerivedGlobalPermissions(benchmark::State &state)
{
    Fixture &f = fixture();
    const qint64 requester = f.requesters[state.range(0)];
    Engine *engine = f.engine;
    for (auto _ : state) {
        benchmark::DoNotOptimize(EffectivePermissionsCalculator::deriveGlobalPermissions(
            engine->userEngine()->userByUserId(requester), engine->serverPropertyEngine()->basicGlobalPermissions()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DerivedGlobalPermissions)->ArgName("requester")->DenseRange(0, 2)->Unit(benchmark::kNanosecond);

void BM_WatcherDecision(benchmark::State &state)
{
    Fixture &f = fixture();
    const qint64 requester = f.requesters[state.range(0)];
    int i = 0;
    for (auto _ : state) {
        const qint64 roomId = f.roomIds.at(i++ % AskedRoomCount);
        const ShareScreenBenchWatcher watcher(roomId, requester, f.engine);
        benchmark::DoNotOptimize(watcher.permission());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WatcherDecision)->ArgName("requester")->DenseRange(0, 2)->Unit(benchmark::kNanosecond);

// A change of one room's restrictions drops the kept answers of its 50 members; the next check of each derives
// again. Measures the update through the engine (with its write to the storage cache) and the 50 checks after it.
void BM_RoomUpdateThenMembersCheckAgain(benchmark::State &state)
{
    Fixture &f = fixture();
    Engine *engine = f.engine;
    const qint64 roomId = f.roomIds.at(0);
    const QList<qint64> members = engine->userToRoomRelationEngine()->userIdsByRoomId(roomId).values();
    Room room = engine->roomEngine()->roomByRoomId(roomId);
    for (qint64 member : members)
        EffectivePermissionsCalculator::calculateRoomPermissions(member, roomId, engine);
    int i = 0;
    for (auto _ : state) {
        RoomProperties properties = room.properties();
        properties.setSpecificRoomPermissions(
            RoomPermissions::Builder().canSendNudge(i++ % 2 ? kDenied : kGranted).build());
        room.setProperties(properties);
        engine->roomEngine()->updateRoom(room).refusal().log();
        for (qint64 member : members)
            benchmark::DoNotOptimize(EffectivePermissionsCalculator::calculateRoomPermissions(member, roomId, engine));
    }
    state.counters["members"] = double(members.size());
    bench_support::finishTurn();
}
BENCHMARK(BM_RoomUpdateThenMembersCheckAgain)->Unit(benchmark::kMicrosecond);

} // namespace

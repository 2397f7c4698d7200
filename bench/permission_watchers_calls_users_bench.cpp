// Call, media and intercom decisions, the intercom summary filter, and user and administration decisions, as the
// request path makes them: a watcher built without a parent, its permission read, the watcher deleted. 10,000
// users and 1,000 rooms (900 public rooms of 20 members and 100 private chats) over the storage cache on a real
// database file.
//
// Each benchmark runs for three requesters (the argument): 0 a plain user who is a member of 100 rooms (80 public
// rooms and 20 private chats), 1 a user of no room, 2 an administrator who is a plain member of the same 80 public
// rooms. Room decisions go round those rooms, one per iteration. The user decisions target an ordinary user, or
// the requester himself where only one's own account is allowed.
//
// The ColdCache variants drop the engine's effective-permissions cache before every iteration (outside the timed
// part): the first decision after a change of a user, a room, a membership or the basic permissions.
#include "bench_support.h"
#include "call_media_permission_watchers.h"
#include "effective_permissions_cache.h"
#include "engine.h"
#include "permission_watcher_util.h"
#include "user_admin_permission_watchers.h"
#include "watcher_population.h"

#include <benchmark/benchmark.h>

namespace {

using bench_population::WatcherPopulation;

constexpr int AskedPublicRoomCount = 80;
constexpr int AskedPrivateRoomCount = 20;

struct Fixture : WatcherPopulation {
    // The member's rooms, by kind, and an ordinary user to act on.
    QList<qint64> publicRoomIds;
    QList<qint64> privateRoomIds;
    qint64 targetUserId = 0;
};

void fill(Fixture &f)
{
    bench_population::EngineDatabase &db = f.database;
    f.targetUserId = f.userIds.at(3);
    bench_population::UserRing others(f.userIds, 4);
    for (const bench_population::PublicRoom &room : f.addPublicRooms(AskedPublicRoomCount, others))
        f.publicRoomIds.append(room.roomId);
    for (int i = 0; i < WatcherPopulation::PrivateRoomCount; ++i) {
        const qint64 roomId = db.addRoom(RoomType::Private, QString());
        if (i < AskedPrivateRoomCount) {
            db.relate(f.requesters[0], roomId, false);
            f.privateRoomIds.append(roomId);
        } else {
            db.relate(others.next(), roomId, false);
        }
        db.relate(others.next(), roomId, false);
    }
}

Fixture &fixture()
{
    return bench_population::sharedFixture(fill);
}

qint64 requester(const benchmark::State &state)
{
    return fixture().requester(state);
}

// The engine makes its cache again on the next question.
void dropEffectivePermissions()
{
    delete EffectivePermissionsCache::instance(fixture().engine);
}

// Asks decide(requester, room) for one room of the list after the other.
template <typename Decide>
void runRooms(benchmark::State &state, const QList<qint64> &roomIds, Decide decide, bool coldCache = false)
{
    const qint64 requesterId = requester(state);
    bench_population::askInTurn(
        state, int(roomIds.size()), [&](int room) { return decide(requesterId, roomIds.at(room)); },
        coldCache ? dropEffectivePermissions : nullptr);
}

template <typename Watcher>
bool decideIn(qint64 requesterId, qint64 roomId)
{
    return Watcher(roomId, requesterId, fixture().engine).permission().isGranted();
}

void BM_CanCallPublicRoom(benchmark::State &state)
{
    runRooms(state, fixture().publicRoomIds, decideIn<CanCallPermissionWatcher>);
}

// Asks the other member too.
void BM_CanCallPrivateChat(benchmark::State &state)
{
    runRooms(state, fixture().privateRoomIds, decideIn<CanCallPermissionWatcher>);
}

void BM_CanCallPublicRoomColdCache(benchmark::State &state)
{
    runRooms(state, fixture().publicRoomIds, decideIn<CanCallPermissionWatcher>, true);
}

void BM_ShareScreen(benchmark::State &state)
{
    runRooms(state, fixture().publicRoomIds, decideIn<ShareScreenPermissionWatcher>);
}

void BM_CanSendNudge(benchmark::State &state)
{
    runRooms(state, fixture().publicRoomIds, decideIn<CanSendNudgePermissionWatcher>);
}

void BM_IntercomListen(benchmark::State &state)
{
    runRooms(state, fixture().publicRoomIds, decideIn<IntercomListenPermissionWatcher>);
}

// The member's 100 rooms in each of the four sets.
UserIntercomSummary fullSummary(qint64 userId)
{
    const Fixture &f = fixture();
    const FlatSet<qint64> rooms(f.publicRoomIds + f.privateRoomIds);
    return UserIntercomSummary(userId, rooms, rooms, rooms, rooms);
}

void runFilter(benchmark::State &state, bool coldCache)
{
    Engine *engine = fixture().engine;
    const UserIntercomSummary summary = fullSummary(requester(state));
    for (auto _ : state) {
        if (coldCache) {
            state.PauseTiming();
            dropEffectivePermissions();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(PermissionWatcherUtil::filterUserIntercomSummary(engine, summary));
    }
    state.counters["rooms"] = double(summary.roomIdsToReceiveAudioFrom().size());
    state.SetItemsProcessed(state.iterations());
}

void BM_FilterIntercomSummary(benchmark::State &state)
{
    runFilter(state, false);
}

void BM_FilterIntercomSummaryColdCache(benchmark::State &state)
{
    runFilter(state, true);
}

template <typename Watcher>
FlatSet<qint64> keepGrantedByWatchers(Engine *engine, qint64 userId, const FlatSet<qint64> &roomIds)
{
    FlatSet<qint64> kept;
    for (const qint64 roomId : roomIds) {
        if (Watcher(roomId, userId, engine).permission().isGranted())
            kept.insert(roomId);
    }
    return kept;
}

// For comparison: the same filter with one watcher object built and deleted per room and set.
void BM_FilterIntercomSummaryWithAWatcherPerRoom(benchmark::State &state)
{
    Engine *engine = fixture().engine;
    const UserIntercomSummary summary = fullSummary(requester(state));
    const qint64 userId = summary.userId();
    for (auto _ : state) {
        benchmark::DoNotOptimize(UserIntercomSummary(
            userId,
            keepGrantedByWatchers<IntercomListenPermissionWatcher>(engine, userId, summary.roomIdsToReceiveAudioFrom()),
            keepGrantedByWatchers<IntercomTalkPermissionWatcher>(engine, userId, summary.roomIdsToStreamAudioTo()),
            keepGrantedByWatchers<IntercomWatchVideoPermissionWatcher>(engine, userId,
                                                                       summary.roomIdsToReceiveCameraFrom()),
            keepGrantedByWatchers<IntercomStreamVideoPermissionWatcher>(engine, userId,
                                                                        summary.roomIdsToStreamCameraTo())));
    }
    state.SetItemsProcessed(state.iterations());
}

// Asks decide(requester) once per iteration.
template <typename Decide>
void runUser(benchmark::State &state, Decide decide, bool coldCache = false)
{
    const qint64 requesterId = requester(state);
    for (auto _ : state) {
        if (coldCache) {
            state.PauseTiming();
            dropEffectivePermissions();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(decide(requesterId));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_AdminAction(benchmark::State &state)
{
    runUser(state, [](qint64 requesterId) {
        return AdminActionPermissionWatcher(requesterId, fixture().engine).permission().isGranted();
    });
}

void BM_SetUserStatus(benchmark::State &state)
{
    runUser(state, [](qint64 requesterId) {
        return SetUserStatusPermissionWatcher(fixture().targetUserId, UserStatus::allValues(), UserStatus::Suspended,
                                              requesterId, fixture().engine)
            .permission()
            .isGranted();
    });
}

void BM_SetUserAdminRole(benchmark::State &state)
{
    runUser(state, [](qint64 requesterId) {
        return SetUserAdminRolePermissionWatcher(fixture().targetUserId, requesterId, true, fixture().engine)
            .permission()
            .isGranted();
    });
}

void BM_SetOwnPassword(benchmark::State &state)
{
    runUser(state, [](qint64 requesterId) {
        return SetUserPasswordPermissionWatcher(requesterId, requesterId, fixture().engine).permission().isGranted();
    });
}

void BM_UpdateOwnProfile(benchmark::State &state)
{
    runUser(state, [](qint64 requesterId) {
        return UpdateUserProfilePermissionWatcher(requesterId, requesterId, fixture().engine).permission().isGranted();
    });
}

void BM_SearchUser(benchmark::State &state)
{
    runUser(state, [](qint64 requesterId) {
        return SearchUserPermissionWatcher(requesterId, fixture().engine).permission().isGranted();
    });
}

void BM_SearchUserColdCache(benchmark::State &state)
{
    runUser(
        state,
        [](qint64 requesterId) {
            return SearchUserPermissionWatcher(requesterId, fixture().engine).permission().isGranted();
        },
        true);
}

void BM_RenewOwnWebApiAccessToken(benchmark::State &state)
{
    runUser(state, [](qint64 requesterId) {
        return CanRenewWebApiAccessTokenPermissionWatcher(requesterId, requesterId, fixture().engine)
            .permission()
            .isGranted();
    });
}

void BM_CanSeeOtherUsersPersonalDetails(benchmark::State &state)
{
    runUser(state, [](qint64 requesterId) {
        return CanSeeOtherUsersPropertiesPersonalDetailsPermissionWatcher(requesterId, fixture().engine)
            .permission()
            .isGranted();
    });
}

#define WATCHER_BENCHMARK(name)                                                                                        \
    BENCHMARK(name)->ArgName("requester")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)

WATCHER_BENCHMARK(BM_CanCallPublicRoom);
WATCHER_BENCHMARK(BM_CanCallPrivateChat);
WATCHER_BENCHMARK(BM_CanCallPublicRoomColdCache);
WATCHER_BENCHMARK(BM_ShareScreen);
WATCHER_BENCHMARK(BM_CanSendNudge);
WATCHER_BENCHMARK(BM_IntercomListen);
WATCHER_BENCHMARK(BM_FilterIntercomSummary);
WATCHER_BENCHMARK(BM_FilterIntercomSummaryColdCache);
WATCHER_BENCHMARK(BM_FilterIntercomSummaryWithAWatcherPerRoom);
WATCHER_BENCHMARK(BM_AdminAction);
WATCHER_BENCHMARK(BM_SetUserStatus);
WATCHER_BENCHMARK(BM_SetUserAdminRole);
WATCHER_BENCHMARK(BM_SetOwnPassword);
WATCHER_BENCHMARK(BM_UpdateOwnProfile);
WATCHER_BENCHMARK(BM_SearchUser);
WATCHER_BENCHMARK(BM_SearchUserColdCache);
WATCHER_BENCHMARK(BM_RenewOwnWebApiAccessToken);
WATCHER_BENCHMARK(BM_CanSeeOtherUsersPersonalDetails);

} // namespace

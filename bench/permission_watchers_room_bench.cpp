// One room or membership decision as the request path makes it: a watcher built without a parent, its
// permission read, the watcher deleted. 10,000 users and 1,000 rooms (900 public rooms of 20 members, the first
// a moderator, and 100 private chats) over the storage cache on a real database file.
//
// Each benchmark runs for three requesters (the argument): 0 a plain member of the 100 rooms asked about, 1 a
// user of no room, 2 an administrator who is a plain member of the same rooms. The room asked about changes
// with every iteration, among those 100 rooms.
#include "bench_support.h"
#include "engine.h"
#include "room_permission_watchers.h"
#include "watcher_population.h"

#include <benchmark/benchmark.h>

namespace {

using bench_population::WatcherPopulation;

constexpr int AskedRoomCount = 100;

struct Fixture : WatcherPopulation {
    // The rooms asked about, their moderators, and a user in none of them.
    QList<qint64> roomIds;
    QList<qint64> moderatorIds;
    qint64 strangerId = 0;
};

void fill(Fixture &f)
{
    f.strangerId = f.userIds.at(3);
    bench_population::UserRing others(f.userIds, 4);
    for (const bench_population::PublicRoom &room : f.addPublicRooms(AskedRoomCount, others)) {
        f.roomIds.append(room.roomId);
        f.moderatorIds.append(room.moderatorId);
    }
    f.addPrivateRooms(others);
}

Fixture &fixture()
{
    return bench_population::sharedFixture(fill);
}

// Builds and asks the watcher that decide(requester, room index) makes, one room after the other.
template <typename Decide>
void run(benchmark::State &state, Decide decide)
{
    Fixture &f = fixture();
    const qint64 requester = f.requester(state);
    bench_population::askInTurn(state, AskedRoomCount, [&](int room) { return decide(f, requester, room); });
}

void BM_CreatePrivateRoom(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, int) {
        return CreatePrivateRoomPermissionWatcher(f.strangerId, requester, f.engine).permission().isGranted();
    });
}

void BM_CreatePublicRoom(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, int) {
        return CreatePublicRoomPermissionWatcher(requester, f.engine).permission().isGranted();
    });
}

void BM_ClonePublicRoom(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, int room) {
        return ClonePublicRoomPermissionWatcher(f.roomIds.at(room), requester, f.engine).permission().isGranted();
    });
}

void BM_DeleteRoom(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, int room) {
        return DeleteRoomPermissionWatcher(f.roomIds.at(room), requester, f.engine).permission().isGranted();
    });
}

void BM_ModeratePublicRoom(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, int room) {
        return ModeratePublicRoomPermissionWatcher(f.roomIds.at(room), requester, f.engine).permission().isGranted();
    });
}

void BM_ReadRoomContent(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, int room) {
        return ReadRoomContentPermissionWatcher(f.roomIds.at(room), requester, f.engine).permission().isGranted();
    });
}

// Taking the flag from the room's one moderator: every step down to the last-moderator rule for the admin.
void BM_SetPublicRoomModerator(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, int room) {
        return SetPublicRoomModeratorPermissionWatcher(f.roomIds.at(room), f.moderatorIds.at(room), false, requester,
                                                       f.engine)
            .permission()
            .isGranted();
    });
}

void BM_SetRoomPinnedOrArchivedOrMuted(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, int room) {
        return SetRoomPinnedOrArchivedOrMutedPermissionWatcher(f.roomIds.at(room), requester, f.engine)
            .permission()
            .isGranted();
    });
}

void BM_AddUserToPublicRoom(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, int room) {
        return AddUserToPublicRoomPermissionWatcher(f.strangerId, f.roomIds.at(room), requester, f.engine, false)
            .permission()
            .isGranted();
    });
}

// Ten rooms in one request.
void BM_AddUserToPublicRooms(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, int room) {
        const QList<qint64> roomIds = f.roomIds.mid(room / 10 * 10, 10);
        return AddUserToPublicRoomsPermissionWatcher(f.strangerId, roomIds, requester, f.engine, false)
            .permission()
            .isGranted();
    });
}

// The requester leaving the room.
void BM_RemoveUserFromPublicRoom(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, int room) {
        return RemoveUserFromPublicRoomPermissionWatcher(requester, f.roomIds.at(room), requester, f.engine)
            .permission()
            .isGranted();
    });
}

#define ROOM_WATCHER_BENCHMARK(name)                                                                                   \
    BENCHMARK(name)->ArgName("requester")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)

ROOM_WATCHER_BENCHMARK(BM_CreatePrivateRoom);
ROOM_WATCHER_BENCHMARK(BM_CreatePublicRoom);
ROOM_WATCHER_BENCHMARK(BM_ClonePublicRoom);
ROOM_WATCHER_BENCHMARK(BM_DeleteRoom);
ROOM_WATCHER_BENCHMARK(BM_ModeratePublicRoom);
ROOM_WATCHER_BENCHMARK(BM_ReadRoomContent);
ROOM_WATCHER_BENCHMARK(BM_SetPublicRoomModerator);
ROOM_WATCHER_BENCHMARK(BM_SetRoomPinnedOrArchivedOrMuted);
ROOM_WATCHER_BENCHMARK(BM_AddUserToPublicRoom);
ROOM_WATCHER_BENCHMARK(BM_AddUserToPublicRooms);
ROOM_WATCHER_BENCHMARK(BM_RemoveUserFromPublicRoom);

} // namespace

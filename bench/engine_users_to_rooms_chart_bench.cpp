// The users-to-rooms chart of one user, built through the engine over the storage cache over a real database:
// 10,000 users and 1,000 rooms of 100 members each (every user in 10 rooms), 20 messages per room, mostly by
// users who are no longer members. An administrator's chart reads every user; a member's reads the members and
// authors of its rooms. The caches are warm, as on a running server; the first chart after start-up is
// measured on its own. The checksum, which the request handler leaves to the thread pool, is measured apart.
#include "bench_support.h"
#include "engine.h"
#include "room_dao.h"
#include "storage_cache.h"
#include "storage_impl.h"
#include "text_message_dao.h"
#include "user_dao.h"
#include "user_to_room_relation_dao.h"
#include "users_to_rooms_chart_builder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int UserCount = 10000;
constexpr int RoomCount = 1000;
constexpr int RoomsPerUser = 10;
constexpr int MessagesPerRoom = 20;
// User 1 is the administrator, user 2 a plain member; both are in RoomsPerUser rooms like everyone.
constexpr qint64 AdminUserId = 1;
constexpr qint64 MemberUserId = 2;

struct Fixture {
    QTemporaryDir dir;
    Engine *engine = nullptr;
    double firstAdminChartMs = 0;
    double firstMemberChartMs = 0;
};

Fixture &fixture()
{
    static const std::unique_ptr<Fixture> instance = [] {
        auto f = std::make_unique<Fixture>();
        const QString path = f->dir.filePath(QStringLiteral("chart.db"));
        {
            StorageCache *cache = StorageCache::create(new storage_impl::StorageImpl(path), nullptr);
            UserDao *users = cache->userDao();
            for (int i = 1; i <= UserCount; ++i) {
                users->insertOrReplaceUser(User(users->nextUserId(), QStringLiteral("user%1").arg(i),
                                                QStringLiteral("!"), UserStatus::Active, i == AdminUserId,
                                                UserProperties(), 1, 1000 + i));
            }
            RoomDao *rooms = cache->roomDao();
            for (int i = 1; i <= RoomCount; ++i) {
                rooms->insertOrReplaceRoom(Room(rooms->nextRoomId(), RoomType::Public, QStringLiteral("room%1").arg(i),
                                                RoomProperties(), 1, 2000 + i));
            }
            // User u is in ten rooms 100 apart from room 7u (mod 1000), so every room gets 100 members.
            UserToRoomRelationDao *relations = cache->userToRoomRelationDao();
            for (qint64 user = 1; user <= UserCount; ++user) {
                for (int k = 0; k < RoomsPerUser; ++k) {
                    const qint64 room = 1 + (user * 7 + k * (RoomCount / RoomsPerUser)) % RoomCount;
                    relations->insertOrReplaceUserToRoomRelation(
                        UserToRoomRelation(user, room, UserToRoomRelationProperties()));
                }
            }
            bench_support::finishTurn();
            // Authors spread over all users: most of them are no longer members of the room they wrote in.
            TextMessageDao *messages = cache->textMessageDao();
            for (qint64 room = 1; room <= RoomCount; ++room) {
                for (int m = 0; m < MessagesPerRoom; ++m) {
                    const qint64 author = 1 + (room * 13 + m * 37) % UserCount;
                    const qint64 id = messages->nextTextMessageId();
                    messages->insertTextMessage(TextMessage(id, author, room, 0, TextMessageType::Regular,
                                                            TextMarkupType::TextPlain, QStringLiteral("m"),
                                                            TextMessageProperties(), 3000 + id, 3000 + id));
                }
            }
            bench_support::finishTurn();
            delete cache; // commits and writes the snapshot
        }
        // A fresh start over the file, as the server opens it.
        f->engine = Engine::create(StorageCache::create(new storage_impl::StorageImpl(path), nullptr), nullptr);
        // The engine saves the cache's snapshot and closes the database while the application still exists.
        bench_support::atExit([engine = f->engine] { delete engine; });
        bench_support::finishTurn();
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(UsersToRoomsChartBuilder(AdminUserId, f->engine).chart());
        f->firstAdminChartMs = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        benchmark::DoNotOptimize(UsersToRoomsChartBuilder(MemberUserId, f->engine).chart());
        f->firstMemberChartMs = double(timer.nsecsElapsed()) / 1e6;
        return f;
    }();
    return *instance;
}

void chart(benchmark::State &state, qint64 targetUserId, double firstChartMs)
{
    Fixture &f = fixture();
    UsersToRoomsChart result;
    for (auto _ : state) {
        result = UsersToRoomsChartBuilder(targetUserId, f.engine).chart();
        benchmark::DoNotOptimize(result);
    }
    state.counters["users"] = double(result.userIdToLastModifiedPairs().size());
    state.counters["rooms"] = double(result.roomIdToLastModifiedPairs().size());
    state.counters["memberships"] = double(result.userToRoomRelations().size());
    state.counters["first_chart_ms"] = firstChartMs;
}

void BM_UsersToRoomsChartOfAdministrator(benchmark::State &state)
{
    chart(state, AdminUserId, fixture().firstAdminChartMs);
}
BENCHMARK(BM_UsersToRoomsChartOfAdministrator)->Unit(benchmark::kMillisecond);

void BM_UsersToRoomsChartOfMember(benchmark::State &state)
{
    chart(state, MemberUserId, fixture().firstMemberChartMs);
}
BENCHMARK(BM_UsersToRoomsChartOfMember)->Unit(benchmark::kMillisecond);

// What the thread pool computes after the administrator's chart.
void BM_UsersToRoomsChartChecksumOfAdministrator(benchmark::State &state)
{
    const UsersToRoomsChart chart = UsersToRoomsChartBuilder(AdminUserId, fixture().engine).chart();
    for (auto _ : state)
        benchmark::DoNotOptimize(chart.checksum());
}
BENCHMARK(BM_UsersToRoomsChartChecksumOfAdministrator)->Unit(benchmark::kMillisecond);

} // namespace

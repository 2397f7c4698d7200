// The display names of one viewer's 1,000 rooms, as a room list asks for them: 400 private chats, 300 named
// public rooms and 300 unnamed public rooms of 10 members each, over the storage cache on a real database file.
//
// BM_ComposeDisplayNames makes every name afresh (the first listing after a start); BM_KeptDisplayNames reads
// them from the watcher, which keeps them after the first listing.
#include "bench_support.h"
#include "engine.h"
#include "engine_population.h"
#include "rooms_display_names_watcher.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times a pass over one viewer's rooms, one name per room, against a single population that both
// benchmarks share. The first call of fixture() writes the users, rooms and relations and then
// starts the engine; later calls return the same object, and both benchmarks call it before their
// timed loops. One benchmark calls the static composer for each room, the other asks the watcher
// instance of the same engine. Both count rooms as items, so their rates compare directly although
// their times are printed in different units.
constexpr int PrivateChatCount = 400;
constexpr int NamedRoomCount = 300;
constexpr int UnnamedRoomCount = 300;
// Counts the viewer as well, so a public room draws 10 - 1 = 9 other users.
constexpr int MembersPerPublicRoom = 10;
constexpr int OtherUserCount = 2000;

struct Fixture {
    bench_population::EngineDatabase database{QStringLiteral("names.db")};
    Engine *engine = nullptr;
    qint64 viewerId = 0;
    QList<qint64> roomIds;
};

Fixture &fixture()
{
    static const std::unique_ptr<Fixture> instance = [] {
        auto f = std::make_unique<Fixture>();
        bench_population::EngineDatabase &db = f->database;
        QList<qint64> userIds = db.addUsers(OtherUserCount + 1, -1, [](int i) {
            UserProperties properties;
            properties.setFirstName(QStringLiteral("First%1").arg(i));
            properties.setLastName(QStringLiteral("Last%1").arg(i));
            return properties;
        });
        // One user more than OtherUserCount was added. Taking the viewer out of the list keeps
        // nextMembers from relating the viewer to a room a second time.
        f->viewerId = userIds.takeFirst();
        const auto addRoom = [&](const RoomType &type, const QString &name, const QList<qint64> &members) {
            const qint64 roomId = db.addRoom(type, name);
            db.relate(f->viewerId, roomId, UserToRoomRelationProperties());
            for (qint64 member : members)
                db.relate(member, roomId, UserToRoomRelationProperties());
            f->roomIds.append(roomId);
        };
        int next = 0;
        // Deals out users in turn. Private chats use indexes 0 to 399 and named rooms the next
        // 2,700, so the first unnamed room starts at 3100 % 2000 = 1100. Members of one room stay
        // distinct as long as the pool is no smaller than count.
        const auto nextMembers = [&](int count) {
            QList<qint64> members;
            for (int i = 0; i < count; ++i)
                members.append(userIds.at(next++ % userIds.size()));
            return members;
        };
        for (int i = 0; i < PrivateChatCount; ++i)
            addRoom(RoomType::Private, QString(), nextMembers(1));
        for (int i = 0; i < NamedRoomCount; ++i)
            addRoom(RoomType::Public, QStringLiteral("Room %1").arg(i), nextMembers(MembersPerPublicRoom - 1));
        for (int i = 0; i < UnnamedRoomCount; ++i)
            addRoom(RoomType::Public, QString(), nextMembers(MembersPerPublicRoom - 1));
        // The engine starts only once the whole population has been added.
        f->engine = db.startEngine();
        return f;
    }();
    return *instance;
}

void BM_ComposeDisplayNames(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        for (qint64 roomId : std::as_const(f.roomIds))
            benchmark::DoNotOptimize(RoomsDisplayNamesWatcher::composeRoomDisplayName(roomId, f.viewerId, f.engine));
    }
    state.counters["rooms"] = double(f.roomIds.size());
    state.SetItemsProcessed(state.iterations() * f.roomIds.size());
}
BENCHMARK(BM_ComposeDisplayNames)->Unit(benchmark::kMillisecond);

void BM_KeptDisplayNames(benchmark::State &state)
{
    Fixture &f = fixture();
    RoomsDisplayNamesWatcher *watcher = RoomsDisplayNamesWatcher::instance(f.engine);
    // This untimed pass asks for each name once, so the timed loop leaves out the first composing.
    for (qint64 roomId : std::as_const(f.roomIds))
        watcher->roomDisplayName(roomId, f.viewerId);
    for (auto _ : state) {
        for (qint64 roomId : std::as_const(f.roomIds))
            benchmark::DoNotOptimize(watcher->roomDisplayName(roomId, f.viewerId));
    }
    state.counters["rooms"] = double(f.roomIds.size());
    state.SetItemsProcessed(state.iterations() * f.roomIds.size());
}
BENCHMARK(BM_KeptDisplayNames)->Unit(benchmark::kMicrosecond);

} // namespace

// Entity sets with 10,000 users (normalize, insert, find), building sets of 40,000 users or ids one element at a
// time against in one go, and the pages of a 1,000,000-entry id map.
#include "entity_id_to_last_modified_map.h"
#include "flat_set.h"
#include "room_set.h"
#include "user_set.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

// Measures how the order and the manner in which elements arrive affect the cost of building
// id-keyed sets, and then what lookups, filtering and paging cost on finished containers. Input
// lists are prepared before the timed loops and only read inside them. In the building benchmarks
// the set is local to the loop body, so each iteration starts from an empty set and also pays for
// destroying it. Shuffles use a fixed seed, which keeps runs comparable.
constexpr int UserCount = 10000;

User userWithId(qint64 id)
{
    return User(id, QStringLiteral("user%1").arg(id), QString(), UserStatus::Active, false, UserProperties(), 0, 0);
}

QList<User> shuffledUsers()
{
    QList<User> users;
    users.reserve(UserCount);
    for (qint64 id = 1; id <= UserCount; ++id)
        users.append(userWithId(id));
    // The generator is seeded anew on each call, so every benchmark that asks for shuffled users
    // gets the same order.
    std::mt19937 random(7);
    std::shuffle(users.begin(), users.end(), random);
    return users;
}

void BM_UserSetNormalizeShuffled(benchmark::State &state)
{
    const QList<User> users = shuffledUsers();
    for (auto _ : state) {
        // The source list is const and keeps its shuffled order, so later iterations do not get
        // input that an earlier one has already sorted.
        UserSet set(users);
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * UserCount);
}
BENCHMARK(BM_UserSetNormalizeShuffled);

void BM_UserSetNormalizeSorted(benchmark::State &state)
{
    // Passing the shuffled users through a set once, untimed, yields the list in the set's own
    // order, which is then the input of each timed construction.
    const QList<User> users = UserSet(shuffledUsers()).users();
    for (auto _ : state) {
        UserSet set(users);
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * UserCount);
}
BENCHMARK(BM_UserSetNormalizeSorted);

void BM_UserSetInsertShuffled(benchmark::State &state)
{
    const QList<User> users = shuffledUsers();
    for (auto _ : state) {
        UserSet set;
        // Each insert has to leave the set in order, so with shuffled input most elements land
        // somewhere before the end.
        for (const User &user : users)
            set.insert(user);
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * UserCount);
}
BENCHMARK(BM_UserSetInsertShuffled);

void BM_UserSetInsertAscending(benchmark::State &state)
{
    const QList<User> users = UserSet(shuffledUsers()).users();
    for (auto _ : state) {
        UserSet set;
        // Here each user belongs after all those already inserted, the opposite case to the
        // shuffled insert.
        for (const User &user : users)
            set.insert(user);
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * UserCount);
}
BENCHMARK(BM_UserSetInsertAscending);

// Rooms are declared relocatable, so a middle insert moves memory instead of elements.
void BM_RoomSetInsertShuffled(benchmark::State &state)
{
    QList<Room> rooms;
    for (qint64 id = 1; id <= UserCount; ++id)
        rooms.append(Room(id, RoomType::Public, QStringLiteral("room%1").arg(id), RoomProperties(), 0, 0));
    // Same seed and same count as in shuffledUsers(), so rooms arrive in the same id order as the
    // users do, and the two insert benchmarks differ only in the element and set types.
    std::mt19937 random(7);
    std::shuffle(rooms.begin(), rooms.end(), random);
    for (auto _ : state) {
        RoomSet set;
        for (const Room &room : rooms)
            set.insert(room);
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * UserCount);
}
BENCHMARK(BM_RoomSetInsertShuffled);

// Building a set of 40,000 users, with the users arriving shuffled (range 0) or ascending (range 1): inserted
// one at a time, or appended to a list from which the set is built once.
constexpr int LargeUserCount = 40000;

QList<User> largeUserList(bool ascending)
{
    QList<User> users;
    users.reserve(LargeUserCount);
    for (qint64 id = 1; id <= LargeUserCount; ++id)
        users.append(userWithId(id));
    if (!ascending) {
        // Only the shuffled case needs the generator; the ascending case keeps the order in which
        // the loop above made the users.
        std::mt19937 random(7);
        std::shuffle(users.begin(), users.end(), random);
    }
    return users;
}

void BM_UserSetBuildOneByOne(benchmark::State &state)
{
    const QList<User> users = largeUserList(state.range(0) != 0);
    for (auto _ : state) {
        UserSet set;
        for (const User &user : users)
            set.insert(user);
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * LargeUserCount);
}
BENCHMARK(BM_UserSetBuildOneByOne)->ArgName("ascending")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UserSetBuildInOneGo(benchmark::State &state)
{
    const QList<User> users = largeUserList(state.range(0) != 0);
    for (auto _ : state) {
        // The list is filled inside the timed loop on purpose: its appends are part of the cost of
        // this way of building, and leaving them out would favour it over inserting one by one.
        QList<User> list;
        list.reserve(users.size());
        for (const User &user : users)
            list.append(user);
        const UserSet set(list);
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * LargeUserCount);
}
BENCHMARK(BM_UserSetBuildInOneGo)->ArgName("ascending")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same for 40,000 ids, as the storage collects room and user ids of query rows.
QList<qint64> largeIdList(bool ascending)
{
    QList<qint64> ids;
    ids.reserve(LargeUserCount);
    for (qint64 id = 1; id <= LargeUserCount; ++id)
        ids.append(id);
    if (!ascending) {
        // With the same seed and length as largeUserList(), the shuffled ids come in the same
        // order as the shuffled users.
        std::mt19937 random(7);
        std::shuffle(ids.begin(), ids.end(), random);
    }
    return ids;
}

void BM_FlatSetBuildOneByOne(benchmark::State &state)
{
    const QList<qint64> ids = largeIdList(state.range(0) != 0);
    for (auto _ : state) {
        FlatSet<qint64> set;
        for (const qint64 id : ids)
            set.insert(id);
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * LargeUserCount);
}
BENCHMARK(BM_FlatSetBuildOneByOne)->ArgName("ascending")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FlatSetBuildInOneGo(benchmark::State &state)
{
    const QList<qint64> ids = largeIdList(state.range(0) != 0);
    for (auto _ : state) {
        // As with the users, collecting the ids into a list is timed together with building the
        // set from it.
        QList<qint64> list;
        list.reserve(ids.size());
        for (const qint64 id : ids)
            list.append(id);
        const FlatSet<qint64> set(list);
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * LargeUserCount);
}
BENCHMARK(BM_FlatSetBuildInOneGo)->ArgName("ascending")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_UserSetFind(benchmark::State &state)
{
    const UserSet set(shuffledUsers());
    qint64 id = 0;
    for (auto _ : state) {
        // Cycles through 1 to 10,010: after 10,010 the remainder is 0 and the next id is 1 again.
        // Ids 10,001 to 10,010 are not in the set, so 10 of each 10,010 lookups miss.
        id = id % (UserCount + 10) + 1; // includes a few misses
        benchmark::DoNotOptimize(set.findByUserId(id));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UserSetFind);

void BM_UserSetFilteredByUserIds(benchmark::State &state)
{
    const UserSet set(shuffledUsers());
    QList<qint64> wanted;
    // Asks for the even ids from 10,000 down to 2, which are 5,000 ids, half of the set, in
    // descending order.
    for (qint64 id = UserCount; id > 0; id -= 2)
        wanted.append(id);
    for (auto _ : state)
        benchmark::DoNotOptimize(set.filteredByUserIds(wanted).size());
    // Items are the users in the set, not the 5,000 wanted ids.
    state.SetItemsProcessed(state.iterations() * UserCount);
}
BENCHMARK(BM_UserSetFilteredByUserIds);

void BM_ToEntityPageList(benchmark::State &state)
{
    // Static, because the library may call this function several times, for each page size and
    // while it settles the iteration count; the million entries are inserted just once.
    static const EntityIdToLastModifiedMap map = [] {
        EntityIdToLastModifiedMap entries;
        // Ids ascend, so the hint at the end is right for each insert.
        for (qint64 id = 1; id <= 1000000; ++id)
            entries.insert(entries.cend(), id, 1700000000000 + id);
        return entries;
    }();
    const qsizetype pageSize = state.range(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(map.toEntityPageList(pageSize));
    // Counts map entries whatever the page size, so the rates for pages of 10 and of 1,000 compare
    // directly.
    state.SetItemsProcessed(state.iterations() * map.size());
}
BENCHMARK(BM_ToEntityPageList)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

#pragma once

// What the permission-watcher benchmarks share: the population they ask about and the loop that asks.
//
// The population: 10,000 users, the third an administrator, whose first three are the requesters (0 a plain member
// of the rooms asked about, 1 a user of no room, 2 an administrator who is a plain member of the same rooms), and
// 900 public rooms of 20 members (a moderator from the ring, then the two member requesters where the room is
// asked about, then plain members from the ring). Each benchmark's fixture derives from it, adds its own rows and
// starts the engine.

#include "engine_population.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class Engine;

namespace bench_population {

struct WatcherPopulation {
    static constexpr int UserCount = 10000;
    static constexpr int PublicRoomCount = 900;
    static constexpr int PrivateRoomCount = 100;
    static constexpr int MembersPerPublicRoom = 20;

    // Stores the users.
    WatcherPopulation();

    // The requester of the benchmark's argument.
    qint64 requester(const benchmark::State &state) const { return requesters[state.range(0)]; }

    // Stores the public rooms, the first askedCount of them with the requesters 0 and 2 among their plain members;
    // filled(index, room) runs after each room is stored, before the next. The asked rooms, in order.
    QList<PublicRoom> addPublicRooms(int askedCount, UserRing &ring,
                                     const std::function<void(int index, const PublicRoom &room)> &filled = {});
    // Stores the private chats, each of two members from the ring.
    void addPrivateRooms(UserRing &ring);
    // Commits what was stored and starts the engine over it.
    void startEngine() { engine = database.startEngine(); }

    EngineDatabase database{QStringLiteral("watchers.db")};
    QList<qint64> userIds;
    qint64 requesters[3] = {};
    Engine *engine = nullptr;
};

// The program's one fixture of type Fixture (a WatcherPopulation), built on first use: fill(fixture) adds its rows,
// then the engine starts.
template <typename Fixture>
Fixture &sharedFixture(void (*fill)(Fixture &))
{
    static const std::unique_ptr<Fixture> instance = [fill] {
        auto fixture = std::make_unique<Fixture>();
        fill(*fixture);
        fixture->startEngine();
        return fixture;
    }();
    return *instance;
}

// Asks decide(index) once per iteration, index going round 0 .. count - 1, with untimedBeforeEach (when given)
// run outside the timed part before every question. Returns the last answer.
template <typename Decide>
bool askInTurn(benchmark::State &state, int count, Decide decide, void (*untimedBeforeEach)() = nullptr)
{
    int index = 0;
    bool granted = false;
    for (auto _ : state) {
        if (untimedBeforeEach) {
            state.PauseTiming();
            untimedBeforeEach();
            state.ResumeTiming();
        }
        granted = decide(index);
        benchmark::DoNotOptimize(granted);
        index = index + 1 < count ? index + 1 : 0;
    }
    state.SetItemsProcessed(state.iterations());
    return granted;
}

} // namespace bench_population

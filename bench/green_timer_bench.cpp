// Green timers at scale: starting, restarting and stopping many timers, and the tick that fires them.
#include "green_timer.h"
#include "green_timer_tick.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<GreenTimer>> makeTimers(std::size_t count)
{
    std::vector<std::unique_ptr<GreenTimer>> timers;
    timers.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        timers.push_back(std::make_unique<GreenTimer>());
    return timers;
}

void BM_StartRestartStop(benchmark::State &state)
{
    const auto count = std::size_t(state.range(0));
    auto timers = makeTimers(count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            timers[i]->start(qint64(1000 + i % 5000));
        for (std::size_t i = 0; i < count; ++i)
            timers[i]->start(qint64(2000 + i % 7000));
        for (std::size_t i = 0; i < count; ++i)
            timers[i]->stop();
    }
    state.SetItemsProcessed(state.iterations() * qint64(count) * 3);
}
BENCHMARK(BM_StartRestartStop)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Many timers started in the same millisecond share one deadline: restarting one must not scan the others.
void BM_RestartWithSharedDeadline(benchmark::State &state)
{
    const auto count = std::size_t(state.range(0));
    auto timers = makeTimers(count);
    for (auto &timer : timers)
        timer->start(1000000);
    for (auto _ : state) {
        for (auto &timer : timers)
            timer->start(1000000);
    }
    for (auto &timer : timers)
        timer->stop();
    state.SetItemsProcessed(state.iterations() * qint64(count));
}
BENCHMARK(BM_RestartWithSharedDeadline)->Arg(100000)->Unit(benchmark::kMillisecond);

// A tick in which every timer is due: each fires and re-arms itself.
void BM_TickFiresAll(benchmark::State &state)
{
    const auto count = std::size_t(state.range(0));
    auto timers = makeTimers(count);
    qint64 fired = 0;
    for (auto &timer : timers) {
        QObject::connect(timer.get(), &GreenTimer::timeout, [&fired] { ++fired; });
        timer->start(-100);
    }
    GreenTimerTick tick;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto &timer : timers)
            timer->start(-100);
        state.ResumeTiming();
        tick.run();
    }
    for (auto &timer : timers)
        timer->stop();
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(state.iterations() * qint64(count));
}
BENCHMARK(BM_TickFiresAll)->Arg(100000)->Unit(benchmark::kMillisecond);

// A tick with nothing due stops at the first entry, however many timers wait.
void BM_IdleTick(benchmark::State &state)
{
    auto timers = makeTimers(std::size_t(state.range(0)));
    for (auto &timer : timers)
        timer->start(1000000);
    GreenTimerTick tick;
    for (auto _ : state)
        tick.run();
    for (auto &timer : timers)
        timer->stop();
}
BENCHMARK(BM_IdleTick)->Arg(100000);

} // namespace

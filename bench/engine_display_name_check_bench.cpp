// A user's new display name held against the login and display names of 10,000 users (first and last names each),
// as a profile change does it.
//
// BM_FirstCheck folds every user's names afresh (the first check after a start builds the index); BM_KeptCheck asks
// the index the engine keeps after that, which is what every later profile change costs.
#include "bench_support.h"
#include "engine.h"
#include "engine_population.h"
#include "folded_user_names_index.h"
#include "tesmar_display_name_input_validator.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int UserCount = 10000;

struct Fixture {
    bench_population::EngineDatabase database{QStringLiteral("names.db")};
    Engine *engine = nullptr;
    qint64 userId = 0;
};

Fixture &fixture()
{
    static const std::unique_ptr<Fixture> instance = [] {
        auto f = std::make_unique<Fixture>();
        const QList<qint64> userIds = f->database.addUsers(UserCount, 0, [](int i) {
            UserProperties properties;
            properties.setFirstName(QStringLiteral("First%1").arg(i));
            properties.setLastName(QStringLiteral("Last%1").arg(i));
            return properties;
        });
        f->userId = userIds.last();
        f->engine = f->database.startEngine();
        return f;
    }();
    return *instance;
}

const QString kNewName = QStringLiteral("Ｆｉｒｓｔ１２\u200B Last12");

void BM_FirstCheck(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        delete FoldedUserNamesIndex::instance(f.engine);
        state.ResumeTiming();
        benchmark::DoNotOptimize(TesmarDisplayNameInputValidator(f.engine, f.userId).validate(kNewName).isValid());
    }
    state.counters["users"] = double(UserCount);
}
BENCHMARK(BM_FirstCheck)->Unit(benchmark::kMillisecond);

void BM_KeptCheck(benchmark::State &state)
{
    Fixture &f = fixture();
    TesmarDisplayNameInputValidator(f.engine, f.userId).validate(kNewName);
    for (auto _ : state)
        benchmark::DoNotOptimize(TesmarDisplayNameInputValidator(f.engine, f.userId).validate(kNewName).isValid());
    state.counters["users"] = double(UserCount);
}
BENCHMARK(BM_KeptCheck)->Unit(benchmark::kMicrosecond);

} // namespace

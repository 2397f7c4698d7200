// Parsing of listen addresses and versions, password rating and the diagnostics formatters.
#include "host_port.h"
#include "input_validators.h"
#include "password_strength.h"
#include "text_formatters.h"
#include "version.h"

#include <benchmark/benchmark.h>

static void BM_HostPortFromString(benchmark::State &state)
{
    // The spaces around the host and the port are part of the input, so handling them is in the
    // measured time.
    const QString text = QStringLiteral(" server.example.com : 44300 ");
    for (auto _ : state)
        benchmark::DoNotOptimize(HostPort::fromString(text));
}
BENCHMARK(BM_HostPortFromString);

static void BM_VersionFromString(benchmark::State &state)
{
    const QString text = QStringLiteral("2.8.1.26070316");
    for (auto _ : state)
        benchmark::DoNotOptimize(Version::fromString(text));
}
BENCHMARK(BM_VersionFromString);

static void BM_PasswordValidate(benchmark::State &state)
{
    const QString password(static_cast<qsizetype>(state.range(0)), QLatin1Char('x'));
    QString mixed = password;
    // Cycles through lower case, upper case, digit and punctuation, so length 8 gives aB3!aB3!;
    // the x characters only set the length.
    for (qsizetype i = 0; i < mixed.size(); ++i)
        mixed[i] = QLatin1Char("aB3!"[i % 4]);
    const PasswordInputValidator validator(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(validator.validate(mixed));
}
BENCHMARK(BM_PasswordValidate)->Arg(8)->Arg(128);

static void BM_DataSizeFormat(benchmark::State &state)
{
    // 1023 * 1024 lies just under 1 MiB, and the LL suffixes keep the larger shifts from
    // overflowing int.
    const qint64 sizes[] = {0, 999, 1000, 1536, 10240, 102400, 1023 * 1024, 5LL << 30, 12LL << 40, 1LL << 62};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DataSizeFormatter::format(sizes[i]));
        // One size per iteration, back to the first after the tenth, so the reported time is an
        // average over the sizes.
        i = (i + 1) % (sizeof(sizes) / sizeof(sizes[0]));
    }
}
BENCHMARK(BM_DataSizeFormat);

static void BM_DurationFormat(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DurationFormatter::format(90061001));
}
BENCHMARK(BM_DurationFormat);

// Defines main, which runs the benchmarks registered above.
BENCHMARK_MAIN();

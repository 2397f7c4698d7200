// The cost of the stored password form: one hash (storing a password) and one check (a login), each one argon2id
// computation of 19 MiB and two passes on one core.
#include "password_store.h"

#include <QCryptographicHash>

#include <benchmark/benchmark.h>

namespace {

QString passwordHash()
{
    return QString::fromLatin1(QCryptographicHash::hash("correct horse", QCryptographicHash::Sha1).toHex());
}

void BM_MakeStoredForm(benchmark::State &state)
{
    const QString hash = passwordHash();
    for (auto _ : state)
        benchmark::DoNotOptimize(PasswordStore::makeStoredForm(hash));
}
BENCHMARK(BM_MakeStoredForm)->Unit(benchmark::kMillisecond);

void BM_Check(benchmark::State &state)
{
    const QString hash = passwordHash();
    const QString stored = PasswordStore::makeStoredForm(hash);
    for (auto _ : state) {
        if (PasswordStore::check(stored, hash) != PasswordStore::CheckResult::Match)
            state.SkipWithError("the stored form did not match");
    }
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

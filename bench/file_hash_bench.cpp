// SHA-1 file hashing throughput on a large file in a temporary directory.
// The file is 64 MiB by default; set TESMAR_BENCH_HASH_MIB (e.g. 1024) or pass --hash-mib=1024 for more.
#include "file_hash_calculator_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Writes a patterned input file, then times hashing it from start to finish with a new task in
// each iteration. main() settles the size and creates the file before the benchmark runs, and
// passes both size and path on through these two globals.
qint64 g_fileMib = 64;
QString g_filePath;

bool createFile(const QString &path, qint64 mib)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 131 + (i >> 9));
    for (qint64 i = 0; i < mib; ++i) {
        // Makes neighbouring blocks differ; the value repeats after 256 blocks.
        block[0] = char(i);
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

void BM_HashFile(benchmark::State &state)
{
    QByteArray digest;
    for (auto _ : state) {
        FileHashCalculatorTask task(g_filePath);
        QObject::connect(&task, &FileHashCalculatorTask::finished,
                         [&digest](const QByteArray &result, const QString &) { digest = result; });
        task.execute();
        // A SHA-1 digest is 20 bytes long.
        if (digest.size() != 20)
            state.SkipWithError("hashing failed");
    }
    state.SetBytesProcessed(state.iterations() * g_fileMib * 1024 * 1024);
}
BENCHMARK(BM_HashFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Read before the arguments, so the option wins over the variable. Text that is not a number
    // gives 0, which falls back to 64 below.
    if (qEnvironmentVariableIsSet("TESMAR_BENCH_HASH_MIB"))
        g_fileMib = qEnvironmentVariableIntValue("TESMAR_BENCH_HASH_MIB");
    // Our own option is taken out before Google Benchmark sees the arguments.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--hash-mib=", 11) == 0)
            g_fileMib = std::atoll(argv[i] + 11);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (g_fileMib <= 0)
        g_fileMib = 64;

    // Must outlive the benchmark run, because its destructor removes the directory with the input
    // file.
    QTemporaryDir dir;
    g_filePath = dir.filePath("hash_input.bin");
    if (!dir.isValid() || !createFile(g_filePath, g_fileMib)) {
        fprintf(stderr, "cannot create the %lld MiB input file\n", static_cast<long long>(g_fileMib));
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

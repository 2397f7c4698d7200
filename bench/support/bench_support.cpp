/*
 * Holds the measuring helpers, file makers and clean-up list of the benchmark programs. Fixtures
 * hand their deletions to atExit while they set up, and main calls runCleanUps once the benchmarks
 * are over. The other functions keep no state between calls.
 */
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <malloc.h>

#include <ctime>

#include <fstream>
#include <string>
#include <vector>

namespace bench_support {

namespace {

// A static inside a function is built on first use, so atExit also works when called during the
// static initialisation of another source file.
std::vector<std::function<void()>> &cleanUps()
{
    static std::vector<std::function<void()>> list;
    return list;
}

} // namespace

void finishTurn()
{
    // Handling one event can post the next, so several passes are made to let short chains of
    // queued work run out.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks);
}

qint64 peakRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The label is six characters long, so a line "VmHWM:  5120 kB" leaves "  5120 kB"; stoll
        // skips the blanks, stops at the unit and gives 5120.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    }
    return -1;
}

double threadCpuSeconds()
{
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

void atExit(std::function<void()> cleanUp)
{
    cleanUps().push_back(std::move(cleanUp));
}

void runCleanUps()
{
    auto &list = cleanUps();
    // A clean-up must not call atExit itself: growing the list could invalidate the iterators in
    // use here.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        (*it)();
    list.clear();
}

void copyWithCp(benchmark::State &state, const QString &sourcePath, const QString &targetPath, qint64 fileSize)
{
    for (auto _ : state) {
        if (QProcess::execute(QStringLiteral("cp"), {sourcePath, targetPath}) != 0)
            state.SkipWithError("cp failed");
        state.PauseTiming();
        QFile::remove(targetPath);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}

bool makePatternedFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    // 251 is prime, so the pattern repeats only after 251 bytes: 0, 131, 11 and so on. Each block
    // starts again at 0.
    for (qsizetype index = 0; index < block.size(); ++index)
        block[index] = char(index * 131 % 251);
    // The last write is cut to what remains: 1.5 MiB becomes one full block and one of 512 KiB.
    // Size 0 leaves an empty file.
    for (qint64 written = 0; written < size; written += block.size()) {
        if (file.write(block.constData(), qMin<qint64>(block.size(), size - written)) < 0)
            return false;
    }
    return true;
}

bool makeCertificate(const QString &certificatePath, const QString &keyPath, const QStringList &keyArguments)
{
    // The -nodes option leaves the key unencrypted, so it can be loaded without a passphrase.
    QStringList arguments = {"req", "-x509", "-nodes", "-subj", "/CN=bench", "-days", "30",
                             "-keyout", keyPath, "-out", certificatePath};
    arguments += keyArguments;
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    openssl.start("openssl", arguments);
    // False also when openssl could not be started or took longer than 60 seconds; the exit code
    // is read only after it has finished.
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
}

} // namespace bench_support

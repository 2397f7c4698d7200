// What the copies of web uploads cost everyone else's pages. A web upload's files are staged before its message is
// stored: each is copied into the attachments' staging folder and synced (AttachmentFileStorage::stageFile). Here
// many such files are staged at once, as many uploads finishing together stage them, while the main thread sends
// one small job after another to the global thread pool, where the server cuts and encodes the clients' pages, and
// times each round trip (send to hand-over back on the main thread) until the last copy has been answered.
//
// Printed: the round trips' count, p50, p99 and max, the same while idle, and how long the copies took.
//
// Usage: upload_copies_bench [files] [MiB per file]; default 48 files of 32 MiB.
#include "attachment_file_storage.h"
#include "bench_server.h"
#include "bench_support.h"
#include "engine_population.h"
#include "pool_call.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench_support {
void runCleanUps();
}

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// One round trip through the global pool, in milliseconds.
double poolRoundTripMs()
{
    QElapsedTimer trip;
    trip.start();
    bool isBack = false;
    PoolCall::run(QThreadPool::globalInstance(), QCoreApplication::instance(), [] {}, [&isBack] { isBack = true; });
    while (!isBack)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return double(trip.nsecsElapsed()) / 1e6;
}

void printRoundTrips(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double share) { return ms[std::min(ms.size() - 1, size_t(share * double(ms.size())))]; };
    std::printf("  %-34s %6zu round trips  p50 %8.3f ms  p99 %8.3f ms  max %8.3f ms\n", what, ms.size(), at(0.5),
                at(0.99), ms.back());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int files = argc > 1 ? QByteArray(argv[1]).toInt() : 48;
    const qint64 size = (argc > 2 ? QByteArray(argv[2]).toLongLong() : 32) * kMiB;
    if (files <= 0 || size <= 0)
        return 2;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("upload.bin"));
    if (!dir.isValid() || !bench_support::makePatternedFile(source, size))
        return 1;
    Engine *engine = bench_server::keptDatabase(QStringLiteral("upload_copies.db")).startEngine();
    AttachmentFileStorage::startThreads();
    AttachmentFileStorage *storage =
        AttachmentFileStorage::create(engine, dir.filePath(QStringLiteral("attachments")), nullptr);

    std::vector<double> idle;
    for (int trip = 0; trip < 500; ++trip)
        idle.push_back(poolRoundTripMs());
    std::printf("%d files of %lld MiB staged at once; the global pool has %d threads\n", files, size / kMiB,
                QThreadPool::globalInstance()->maxThreadCount());
    printRoundTrips("idle", idle);

    int left = files;
    int stored = 0;
    QElapsedTimer copies;
    copies.start();
    qint64 copiesMs = 0;
    for (int file = 0; file < files; ++file) {
        storage->stageFile(source, storage, [&](AttachmentFileStorage::StoreOutcome outcome, const QString &staged) {
            if (outcome == AttachmentFileStorage::StoreOutcome::Stored) {
                ++stored;
                storage->discardStagedFile(staged);
            }
            if (--left == 0)
                copiesMs = copies.elapsed();
        });
    }
    std::vector<double> busy;
    while (left > 0)
        busy.push_back(poolRoundTripMs());
    printRoundTrips("while the files are copied", busy);
    std::printf("  copies: %d of %d stored in %lld ms\n", stored, files, copiesMs);
    std::fflush(stdout);
    delete storage;
    bench_support::runCleanUps();
    return 0;
}

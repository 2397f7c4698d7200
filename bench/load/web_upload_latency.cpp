// The web upload of large files and what the other users feel meanwhile: the server program on a fresh storage
// folder, the main-thread probe pinging every 20 ms as a connected client would (LoopLatencyProbe), and uploads of
// files through the share-files route (curl). Prints the probe's figures while idle and during each upload, from the
// first byte sent to the answer (the body's receipt, the copy into the attachments folder, the turn that stores the
// message and the verification of the file).
//
// With --parallel N, each round sends N uploads at once, each of --parts files, and the administrator's connection
// asks for the room's pages (TextMessagePagesRequest, cut on the server's thread pool) one after another meanwhile:
// the page round trips are printed beside the probe's, so that copies of files that queue ahead of pages show.
//
// web_upload_latency --server PATH [--size-mb 100] [--uploads 3] [--parallel 1] [--parts 1] [--cpus 0,1] [--work DIR]
#include "admin_client.h"
#include "bench_support.h"
#include "load_report.h"
#include "load_server.h"
#include "load_session_worker.h"
#include "server_probe.h"
#include "tls_bench_clients.h"

#include "create_public_room_request.h"
#include "create_public_room_response.h"
#include "text_message_pages_request.h"
#include "text_message_pages_response.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <openssl/ssl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace client_server_protocol;

namespace {

// The qint64 type makes the products and quotients with it 64-bit, so a size of 3000 MiB, which is
// 3145728000 bytes, does not overflow.
constexpr qint64 kMiB = 1024 * 1024;

void printFigures(const char *what, const LoopLatencyProbe::Figures &figures)
{
    // Name and count have the same widths here as in printRoundTrips, so the probe's row and the
    // pages' row of a round line up.
    std::printf("  %-28s %5d pings  p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms  %d over 50 ms\n", what, figures.samples,
                figures.p50Ms, figures.p99Ms, figures.maxMs, figures.stalls);
}

// Round trips in milliseconds: count, p50, p99 and max.
void printRoundTrips(const char *what, std::vector<double> ms)
{
    // An empty list has to leave here: below, size() - 1 would wrap around and back() would have
    // no element to read.
    if (ms.empty()) {
        std::printf("  %-28s no pages\n", what);
        return;
    }
    // The list came in by value, so sorting leaves the caller's list in its order.
    std::sort(ms.begin(), ms.end());
    // Takes the element at share times the count, rounded down and capped at the last index. With
    // 50 pages p50 is ms[25] and p99 is ms[49], so with so few samples p99 equals the maximum.
    const auto at = [&ms](double share) { return ms[std::min(ms.size() - 1, size_t(share * double(ms.size())))]; };
    std::printf("  %-28s %5zu pages  p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", what, ms.size(), at(0.5), at(0.99),
                ms.back());
}

// Tries the file every 100 ms until it holds text, and returns an empty string once the sleeps add
// up to timeoutMs. With 120000 that is 1200 tries.
QString readAdminPassword(const QString &storage, int timeoutMs)
{
    const QString path = QDir(storage).filePath(QStringLiteral("initial-admin-password"));
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QString password = QString::fromUtf8(file.readAll()).trimmed();
            // A file that exists but is still empty counts as not ready, so the next turn opens
            // and reads it afresh.
            if (!password.isEmpty())
                return password;
        }
        QThread::msleep(100);
    }
    return QString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions(
        {{QStringLiteral("server"), QStringLiteral("The server program."), QStringLiteral("path")},
         {QStringLiteral("size-mb"), QStringLiteral("The file's size in MiB."), QStringLiteral("n"),
          QStringLiteral("100")},
         {QStringLiteral("uploads"), QStringLiteral("How many uploads (rounds of them with --parallel)."),
          QStringLiteral("n"), QStringLiteral("3")},
         {QStringLiteral("parallel"), QStringLiteral("Uploads sent at once in each round."), QStringLiteral("n"),
          QStringLiteral("1")},
         {QStringLiteral("parts"), QStringLiteral("Files in each upload."), QStringLiteral("n"), QStringLiteral("1")},
         {QStringLiteral("cpus"), QStringLiteral("The server's CPUs (taskset)."), QStringLiteral("list")},
         {QStringLiteral("work"), QStringLiteral("Where the storage and the file go."), QStringLiteral("dir")}});
    parser.process(app);
    const QString program = parser.value(QStringLiteral("server"));
    // Text that is no number converts to 0, here and in the counts below, so the single check for
    // positive values also catches mistyped options.
    const qint64 size = parser.value(QStringLiteral("size-mb")).toLongLong() * kMiB;
    const int uploads = parser.value(QStringLiteral("uploads")).toInt();
    const int parallel = parser.value(QStringLiteral("parallel")).toInt();
    const int parts = parser.value(QStringLiteral("parts")).toInt();
    // Wrong arguments end with exit code 2, a setup step that fails later with 1.
    if (program.isEmpty() || size <= 0 || uploads <= 0 || parallel <= 0 || parts <= 0) {
        say("--server, a positive --size-mb, --uploads, --parallel and --parts are needed");
        return 2;
    }
    // Qt replaces the XXXXXX with a unique suffix and removes the folder with the upload file, the
    // storage and the log when main returns. Being declared before the server, it is destroyed
    // after it.
    QTemporaryDir work(parser.isSet(QStringLiteral("work"))
                           ? parser.value(QStringLiteral("work")) + QStringLiteral("/web-upload-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/web-upload-XXXXXX"));
    const QString upload = work.filePath(QStringLiteral("upload.bin"));
    if (!work.isValid() || !bench_support::makePatternedFile(upload, size)) {
        say("the file to upload could not be made in %s", qPrintable(work.path()));
        return 1;
    }
    const QString storage = work.filePath(QStringLiteral("storage"));
    const quint16 port = tls_bench::freePort();
    ServerProcess server({program, storage, parser.value(QStringLiteral("cpus")),
                          work.filePath(QStringLiteral("server.log")), false, 120000},
                         port);
    QString error;
    if (!server.start(&error)) {
        say("the server did not start: %s", qPrintable(error));
        return 1;
    }
    const QString password = readAdminPassword(storage, 120000);
    SSL_CTX *context = tls_bench::clientContext(true);
    // Partial writes let SSL_write return after sending some of the data. The second mode lets a
    // write be retried from another address with the same contents, which OpenSSL otherwise
    // refuses as a bad retry.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    AdminClient admin;
    if (password.isEmpty() || !server.logAdminIn(admin, context, QStringLiteral("admin"), password, 120000, &error)) {
        say("the administrator could not log in: %s", qPrintable(error));
        return 1;
    }
    // The cast gives null both for no answer and for an answer of another type, so one null test
    // covers both before the error code is read.
    const auto room = std::dynamic_pointer_cast<CreatePublicRoomResponse>(
        admin.call(CreatePublicRoomRequest(admin.nextRequestId(), QStringLiteral("web uploads"))));
    if (!room || room->error().errorCode() != 0) {
        say("the room could not be created");
        return 1;
    }
    LoopLatencyProbe loop(context, port, 20);
    loop.start();
    // The first second of pings stays outside the idle window. The 3 s that follow hold about 150
    // pings at one every 20 ms.
    QThread::msleep(1000);
    const qint64 idleStartNs = loadNowNs();
    QThread::msleep(3000);
    const qint64 idleEndNs = loadNowNs();
    loop.settle(idleEndNs, 30000);
    std::printf("web upload of %d file(s) of %lld MiB, %d at once, %d round(s), main-thread probe every 20 ms\n", parts,
                size / kMiB, parallel, uploads);
    printFigures("idle", loop.between(idleStartNs, idleEndNs));
    const qint64 roomId = room->createdRoomId();
    const auto pageRoundTripMs = [&admin, roomId] {
        // Read before the request is built, so the figure covers building, sending, the server's
        // work and decoding the answer.
        const qint64 sentNs = loadNowNs();
        const auto page = std::dynamic_pointer_cast<TextMessagePagesResponse>(
            admin.call(TextMessagePagesRequest(admin.nextRequestId(), roomId, 10), 120000));
        return page ? double(loadNowNs() - sentNs) / 1e6 : -1.0;
    };
    // The baseline for the pages is taken before the first upload. With one upload at a time no
    // pages are asked at all, and the probe is the only measure.
    if (parallel > 1) {
        std::vector<double> idlePages;
        for (int page = 0; page < 50; ++page)
            idlePages.push_back(pageRoundTripMs());
        printRoundTrips("idle pages", idlePages);
    }
    // Every part reads the same file on disk but has its own field and file name, such as file0
    // and upload-0.bin. With --parts 3 one upload therefore sends three times --size-mb.
    QStringList fileArguments;
    for (int part = 0; part < parts; ++part)
        fileArguments << QStringLiteral("-F")
                      << QStringLiteral("file%1=@%2;filename=upload-%1.bin").arg(part).arg(upload);
    // Maximum and p99 are kept independently and may come from different rounds.
    LoopLatencyProbe::Figures worst;
    for (int index = 0; index < uploads; ++index) {
        std::vector<std::unique_ptr<QProcess>> curls;
        // Read before the curl processes start, so the printed seconds include their launch and
        // the TLS handshake.
        const qint64 startNs = loadNowNs();
        for (int sender = 0; sender < parallel; ++sender) {
            auto curl = std::make_unique<QProcess>();
            // The body of the answer is thrown away, so standard output carries just the status
            // code and the space that -w prints.
            curl->start(
                QStringLiteral("curl"),
                QStringList{QStringLiteral("-sk"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                            QStringLiteral("-w"), QStringLiteral("%{http_code} "), QStringLiteral("-u"),
                            QStringLiteral("admin:") + password, QStringLiteral("-F"),
                            QStringLiteral("message={\"content\":\"upload %1.%2\"};type=application/json")
                                .arg(index)
                                .arg(sender)}
                    + fileArguments
                    + QStringList{
                        QStringLiteral("https://127.0.0.1:%1/api/v1/share-files?roomId=%2").arg(port).arg(roomId)});
            curls.push_back(std::move(curl));
        }
        std::vector<double> pages;
        // A curl that could not be started is also NotRunning, so it does not keep the page loop
        // going.
        const auto running = [&curls] {
            return std::any_of(curls.begin(), curls.end(), [](const std::unique_ptr<QProcess> &curl) {
                return curl->state() != QProcess::NotRunning;
            });
        };
        if (parallel > 1) {
            while (running()) {
                // One page is outstanding at a time, and exits are noticed between pages, so a
                // round's time can run on by up to one page round trip.
                pages.push_back(pageRoundTripMs());
                // QProcess learns of an exit while Qt handles events or inside a wait call. The
                // zero timeout lets it look without delaying the next page.
                for (const auto &curl : curls)
                    curl->waitForFinished(0);
            }
        }
        QByteArray status;
        for (const auto &curl : curls) {
            // No time limit, because the default of 30 s could cut off a large upload. For a curl
            // already seen to end this returns at once, and its output can still be read.
            curl->waitForFinished(-1);
            status += curl->readAllStandardOutput();
        }
        const qint64 endNs = loadNowNs();
        loop.settle(endNs, 30000);
        const LoopLatencyProbe::Figures figures = loop.between(startNs, endNs);
        char what[64];
        // The joined temporary lives until snprintf returns, so its constData() stays valid. A
        // single upload answered with 200 gives a label like "upload 1 (200 , 2.31 s)"; parallel
        // answers get their own line below.
        std::snprintf(what, sizeof(what), "upload %d (%s%.2f s)", index + 1,
                      parallel == 1 ? (status + ", ").constData() : "", double(endNs - startNs) / 1e9);
        printFigures(what, figures);
        if (parallel > 1) {
            printRoundTrips("  its pages", pages);
            std::printf("    answers: %s\n", status.constData());
        }
        if (figures.p99Ms > worst.p99Ms)
            worst.p99Ms = figures.p99Ms;
        if (figures.maxMs > worst.maxMs)
            worst.maxMs = figures.maxMs;
    }
    std::printf("  worst upload: p99 %.2f ms, max %.2f ms\n", worst.p99Ms, worst.maxMs);
    // The probe and the administrator's connection end while the server still runs, and the TLS
    // context both were given is freed last.
    loop.stop();
    admin.close();
    server.stop();
    SSL_CTX_free(context);
    return 0;
}

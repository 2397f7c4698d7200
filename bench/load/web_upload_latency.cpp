// The web upload of a large file and what the other users feel meanwhile: the server program on a fresh storage
// folder, the main-thread probe pinging every 20 ms as a connected client would (LoopLatencyProbe), and uploads of
// one file through the share-files route (curl, one after the other). Prints the probe's figures while idle and
// during each upload, from the first byte sent to the answer (the body's receipt, the copy into the attachments
// folder, the turn that stores the message and the verification of the file).
//
// web_upload_latency --server PATH [--size-mb 100] [--uploads 3] [--cpus 0,1] [--work DIR]
#include "admin_client.h"
#include "load_report.h"
#include "load_server.h"
#include "load_session_worker.h"
#include "server_probe.h"
#include "tls_bench_clients.h"

#include "create_public_room_request.h"
#include "create_public_room_response.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <openssl/ssl.h>

#include <cstdio>
#include <memory>

using namespace client_server_protocol;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

void printFigures(const char *what, const LoopLatencyProbe::Figures &figures)
{
    std::printf("  %-28s %5d pings  p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms  %d over 50 ms\n", what, figures.samples,
                figures.p50Ms, figures.p99Ms, figures.maxMs, figures.stalls);
}

bool makeFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(kMiB, Qt::Uninitialized);
    for (qsizetype index = 0; index < block.size(); ++index)
        block[index] = char(index * 131 % 251);
    for (qint64 written = 0; written < size; written += block.size()) {
        if (file.write(block.constData(), qMin<qint64>(block.size(), size - written)) < 0)
            return false;
    }
    return true;
}

QString readAdminPassword(const QString &storage, int timeoutMs)
{
    const QString path = QDir(storage).filePath(QStringLiteral("initial-admin-password"));
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QString password = QString::fromUtf8(file.readAll()).trimmed();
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
         {QStringLiteral("uploads"), QStringLiteral("How many uploads."), QStringLiteral("n"), QStringLiteral("3")},
         {QStringLiteral("cpus"), QStringLiteral("The server's CPUs (taskset)."), QStringLiteral("list")},
         {QStringLiteral("work"), QStringLiteral("Where the storage and the file go."), QStringLiteral("dir")}});
    parser.process(app);
    const QString program = parser.value(QStringLiteral("server"));
    const qint64 size = parser.value(QStringLiteral("size-mb")).toLongLong() * kMiB;
    const int uploads = parser.value(QStringLiteral("uploads")).toInt();
    if (program.isEmpty() || size <= 0 || uploads <= 0) {
        say("--server, a positive --size-mb and --uploads are needed");
        return 2;
    }
    QTemporaryDir work(parser.isSet(QStringLiteral("work"))
                           ? parser.value(QStringLiteral("work")) + QStringLiteral("/web-upload-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/web-upload-XXXXXX"));
    const QString upload = work.filePath(QStringLiteral("upload.bin"));
    if (!work.isValid() || !makeFile(upload, size)) {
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
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    AdminClient admin;
    if (password.isEmpty() || !server.logAdminIn(admin, context, QStringLiteral("admin"), password, 120000, &error)) {
        say("the administrator could not log in: %s", qPrintable(error));
        return 1;
    }
    const auto room = std::dynamic_pointer_cast<CreatePublicRoomResponse>(
        admin.call(CreatePublicRoomRequest(admin.nextRequestId(), QStringLiteral("web uploads"))));
    if (!room || room->error().errorCode() != 0) {
        say("the room could not be created");
        return 1;
    }
    LoopLatencyProbe loop(context, port, 20);
    loop.start();
    QThread::msleep(1000);
    const qint64 idleStartNs = loadNowNs();
    QThread::msleep(3000);
    const qint64 idleEndNs = loadNowNs();
    loop.settle(idleEndNs, 30000);
    std::printf("web upload of %lld MiB, %d times, main-thread probe every 20 ms\n", size / kMiB, uploads);
    printFigures("idle", loop.between(idleStartNs, idleEndNs));
    LoopLatencyProbe::Figures worst;
    for (int index = 0; index < uploads; ++index) {
        QProcess curl;
        const qint64 startNs = loadNowNs();
        curl.start(
            QStringLiteral("curl"),
            {QStringLiteral("-sk"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
             QStringLiteral("%{http_code}"), QStringLiteral("-u"), QStringLiteral("admin:") + password,
             QStringLiteral("-F"),
             QStringLiteral("message={\"content\":\"upload %1\"};type=application/json").arg(index),
             QStringLiteral("-F"), QStringLiteral("file=@%1;filename=upload.bin").arg(upload),
             QStringLiteral("https://127.0.0.1:%1/api/v1/share-files?roomId=%2").arg(port).arg(room->createdRoomId())});
        curl.waitForFinished(-1);
        const qint64 endNs = loadNowNs();
        loop.settle(endNs, 30000);
        const LoopLatencyProbe::Figures figures = loop.between(startNs, endNs);
        const QByteArray status = curl.readAllStandardOutput();
        char what[64];
        std::snprintf(what, sizeof(what), "upload %d (%s, %.2f s)", index + 1, status.constData(),
                      double(endNs - startNs) / 1e9);
        printFigures(what, figures);
        if (figures.p99Ms > worst.p99Ms)
            worst.p99Ms = figures.p99Ms;
        if (figures.maxMs > worst.maxMs)
            worst.maxMs = figures.maxMs;
    }
    std::printf("  worst upload: p99 %.2f ms, max %.2f ms\n", worst.p99Ms, worst.maxMs);
    loop.stop();
    admin.close();
    server.stop();
    SSL_CTX_free(context);
    return 0;
}

// How fast the web API hands out an attachment's file, and what each download costs the main thread.
//
// This process is the server side as the program runs it: the shared-port listener over TLS hands each HTTP
// connection to the kit's HTTP server, whose requests go through the API dispatch (session cookie, route, download
// handler, permission check, attachment lookup) and answer with the file from the attachment file storage, which
// the kit streams from disk. The engine runs over a real SQLite file with one message that carries one ready
// attachment of 10 MiB. wrk is the client (2 threads, 8 keep-alive connections, 10 s), downloading the whole file
// by name with a browser's session cookie.
//
// Printed: requests per second and transfer rate as wrk counts them, wrk's latency percentiles, and the main
// thread's CPU time (user + system, from getrusage of the thread) divided by the number of downloads answered.
//
// Usage: webapi_files_bench [seconds]; default 10. Build it in a Release tree.
#include "attachment_engine.h"
#include "attachment_file_storage.h"
#include "bench_server.h"
#include "engine.h"
#include "engine_population.h"
#include "storage_cache.h"
#include "tcp_listener.h"
#include "text_message_dao.h"
#include "web_api_bench.h"
#include "zuredu_dovado.h"

#include <cstdio>

namespace {

constexpr qint64 kFileSize = 10 * 1024 * 1024;

void report(const char *name, const bench_web_api::WrkRun &wrk)
{
    const double requests = wrk.requests();
    std::printf("%s\n  requests/s %s, transfer %s/s, latency p50 %s p99 %s, non-2xx %s\n"
                "  main thread %.0f us per download (%.2f ms per MiB)\n",
                name, qPrintable(wrk.requestsPerSecond()), qPrintable(wrk.transferPerSecond()),
                qPrintable(wrk.latencyP50()), qPrintable(wrk.latencyP99()), qPrintable(wrk.non2xx()),
                wrk.mainThreadUsPerRequest(),
                requests > 0 ? wrk.mainThreadSeconds * 1e3 / requests / (double(kFileSize) / (1024 * 1024)) : 0.0);
    std::fflush(stdout);
}

int run(int seconds)
{
    bench_population::EngineDatabase &database = bench_server::keptDatabase(QStringLiteral("webapi_files.db"));
    const QList<qint64> userIds = database.addUsers(1, -1);
    const qint64 roomId = database.addRoom(RoomType::Public, QStringLiteral("files"));
    database.relate(userIds.first(), roomId, false);
    TextMessageDao *messages = database.cache()->textMessageDao();
    const qint64 messageId = messages->nextTextMessageId();
    messages->insertTextMessage(TextMessage(messageId, userIds.first(), roomId, 0, TextMessageType::Regular,
                                            TextMarkupType::TextPlain, QStringLiteral("the file"),
                                            TextMessageProperties(), 1700000000000, 1700000000000));
    Engine *engine = database.startEngine();

    ZureduDovado *server = bench_server::startServer(database, engine);

    QByteArray content(kFileSize, Qt::Uninitialized);
    for (qint64 i = 0; i < kFileSize; ++i)
        content[i] = char((i * 131) >> 3);
    const Attachment attachment =
        engine->attachmentEngine()->createAttachment(messageId, QStringLiteral("data.bin"), kFileSize);
    if (attachment.isNull()
        || !server->attachmentFileStorage()->writeAttachmentFile(attachment.attachmentId(), content))
        return 2;
    engine->attachmentEngine()->updateAttachmentState(attachment.attachmentId(),
                                                      AttachmentState::ReadyForDownloadFromServerToClient);

    TcpListener *listener = bench_server::startTlsListener(database, server);
    if (!listener)
        return 2;
    bench_web_api::serveWebApi(server, listener);

    const QByteArray sessionId = bench_server::createWebSession(server, userIds.first());
    const QString url = QStringLiteral("https://127.0.0.1:%1/api/v1/attachments/%2/data.bin")
                            .arg(listener->serverPort())
                            .arg(attachment.attachmentId());
    std::printf("serving %s\n", qPrintable(url));
    std::fflush(stdout);
    report("GET an attachment of 10 MiB, session cookie",
           bench_web_api::runWrk(bench_web_api::wrkArguments(2, 8, seconds)
                                 + QStringList{QStringLiteral("-H"), bench_web_api::sessionCookieHeader(sessionId), url}));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return bench_web_api::runForSeconds(argc, argv, run);
}

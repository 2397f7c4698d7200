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
#include "bench_support.h"
#include "engine.h"
#include "engine_population.h"
#include "ssl_certificate.h"
#include "ssl_certificate_factory.h"
#include "storage_cache.h"
#include "tcp_listener.h"
#include "text_message_dao.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include "authentication/user_authenticator.h"
#include "http_request_context.h"
#include "network_message_processor.h"
#include "request_context/tesmar_http_server.h"
#include "routes/web_api_dispatcher.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>

#include <sys/resource.h>

#include <cstdio>

namespace bench_support {
void runCleanUps();
}

using namespace http_request_processor_impl;

namespace {

constexpr qint64 kFileSize = 10 * 1024 * 1024;

bool makeCertificate(const QString &certificatePath, const QString &keyPath)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-nodes", "-subj", "/CN=bench", "-days", "30", "-newkey", "ec", "-pkeyopt",
                   "ec_paramgen_curve:P-256", "-keyout", keyPath, "-out", certificatePath});
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
}

double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs wrk while the event loop serves it; wrk's report.
QByteArray runWrk(const QStringList &arguments, double *mainThreadSeconds)
{
    QProcess wrk;
    wrk.setProcessChannelMode(QProcess::MergedChannels);
    const double before = threadCpuSeconds();
    wrk.start(QStringLiteral("wrk"), arguments);
    while (wrk.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    *mainThreadSeconds = threadCpuSeconds() - before;
    return wrk.readAll();
}

void report(const char *name, const QByteArray &output, double mainThreadSeconds)
{
    const auto number = [&output](const QString &pattern) {
        const QRegularExpressionMatch match = QRegularExpression(pattern).match(QString::fromLatin1(output));
        return match.hasMatch() ? match.captured(1) : QStringLiteral("?");
    };
    const double requests = number(QStringLiteral("(\\d+) requests in")).toDouble();
    std::printf("%s\n  requests/s %s, transfer %s/s, latency p50 %s p99 %s, non-2xx %s\n"
                "  main thread %.0f us per download (%.2f ms per MiB)\n",
                name, qPrintable(number(QStringLiteral("Requests/sec:\\s+([\\d.]+)"))),
                qPrintable(number(QStringLiteral("Transfer/sec:\\s+(\\S+)"))),
                qPrintable(number(QStringLiteral("\\n\\s+50%\\s+(\\S+)"))),
                qPrintable(number(QStringLiteral("\\n\\s+99%\\s+(\\S+)"))),
                qPrintable(number(QStringLiteral("Non-2xx or 3xx responses: (\\d+)"))),
                requests > 0 ? mainThreadSeconds * 1e6 / requests : 0.0,
                requests > 0 ? mainThreadSeconds * 1e3 / requests / (double(kFileSize) / (1024 * 1024)) : 0.0);
    std::fflush(stdout);
}

int run(int seconds)
{
    bench_population::EngineDatabase database(QStringLiteral("webapi_files.db"));
    const QList<qint64> userIds = database.addUsers(1, -1);
    const qint64 roomId = database.addRoom(RoomType::Public, QStringLiteral("files"));
    database.relate(userIds.first(), roomId, false);
    TextMessageDao *messages = database.cache()->textMessageDao();
    const qint64 messageId = messages->nextTextMessageId();
    messages->insertTextMessage(TextMessage(messageId, userIds.first(), roomId, 0, TextMessageType::Regular,
                                            TextMarkupType::TextPlain, QStringLiteral("the file"),
                                            TextMessageProperties(), 1700000000000, 1700000000000));
    Engine *engine = database.startEngine();

    ZureduDovadoConfig config;
    config.m_listenHostPort = HostPort(QStringLiteral("127.0.0.1"), 0);
    config.m_attachmentsDir = database.filePath(QStringLiteral("attachments"));
    auto *server = new ZureduDovado(config, engine, nullptr);
    bench_support::atExit([server] {
        delete server;
        bench_support::finishTurn();
    });
    bench_support::finishTurn();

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

    const QString certificatePath = database.filePath(QStringLiteral("server.pem"));
    const QString keyPath = database.filePath(QStringLiteral("server.key"));
    if (!makeCertificate(certificatePath, keyPath))
        return 2;
    const SslCertificate certificate = SslCertificateFactory::createFromFile(certificatePath, keyPath, {}, nullptr);
    auto *listener = new TcpListener(HostPort(QStringLiteral("127.0.0.1"), 0), certificate.certificate(),
                                     certificate.privateKey(), server);
    auto *processor = new NetworkMessageProcessor(server, server);
    auto *httpServer = new TesmarHttpServer(server, processor, server);
    auto *authenticator = new UserAuthenticator(server, server);
    auto *dispatcher = new WebApiDispatcher(server, authenticator, server);
    httpServer->setWebApiRoutes(&dispatcher->routes());
    QObject::connect(listener, &TcpListener::newHttpConnection, httpServer, [httpServer](QTcpSocket *socket) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        httpServer->handleIncomingConnection(socket);
    });
    QObject::connect(httpServer, &HttpServer::httpRequest, dispatcher, &WebApiDispatcher::dispatch);

    const QByteArray sessionId = UserSession::generateUserSessionId();
    server->userSessionPool()->createUserSession(userIds.first(), sessionId, ClientType(ClientType::Web), {}, {}, {},
                                                 false);
    const QString url = QStringLiteral("https://127.0.0.1:%1/api/v1/attachments/%2/data.bin")
                            .arg(listener->serverPort())
                            .arg(attachment.attachmentId());
    std::printf("serving %s\n", qPrintable(url));
    std::fflush(stdout);
    double mainThreadSeconds = 0;
    const QByteArray output =
        runWrk({QStringLiteral("-t2"), QStringLiteral("-c8"), QStringLiteral("-d%1s").arg(seconds),
                QStringLiteral("--latency"), QStringLiteral("-H"),
                QStringLiteral("Cookie: TesmarUserSessionId=") + QString::fromLatin1(sessionId.toHex()), url},
               &mainThreadSeconds);
    report("GET an attachment of 10 MiB, session cookie", output, mainThreadSeconds);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 10;
    const int result = run(seconds > 0 ? seconds : 10);
    bench_support::runCleanUps();
    return result;
}

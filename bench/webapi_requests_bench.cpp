// How many authenticated web API requests per second the server answers, and what each costs its main thread.
//
// This process is the server side as the program runs it: the shared-port listener over TLS hands each HTTP
// connection to the kit's HTTP server, whose requests go through the API dispatch (authentication, route,
// handler, permission check, request handler, JSON); the engine runs over a real SQLite file with one public room
// of 10,000 messages. wrk is the client (2 threads, 16 keep-alive connections, 10 s), asking for the newest 50
// messages of the room, once with the session cookie of a browser login and once with Basic credentials (whose
// password check is remembered after the first request).
//
// Printed per case: requests per second as wrk counts them, wrk's latency percentiles, and the main thread's CPU
// time (user + system, from getrusage of the thread) divided by the number of requests answered.
//
// Usage: webapi_requests_bench [seconds]; default 10. Build it in a Release tree.
#include "bench_support.h"
#include "engine.h"
#include "engine_population.h"
#include "password_store.h"
#include "ssl_certificate.h"
#include "ssl_certificate_factory.h"
#include "storage_cache.h"
#include "tcp_listener.h"
#include "text_message_dao.h"
#include "user_dao.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include "authentication/user_authenticator.h"
#include "http_request_context.h"
#include "network_message_processor.h"
#include "request_context/tesmar_http_server.h"
#include "routes/web_api_dispatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

constexpr int kMessages = 10000;

bool makeCertificate(const QString &certificatePath, const QString &keyPath)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    openssl.start(QStringLiteral("openssl"), {"req", "-x509", "-nodes", "-subj", "/CN=bench", "-days", "30", "-newkey",
                                              "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-keyout", keyPath, "-out",
                                              certificatePath});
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
    std::printf("%s\n  requests/s %s, latency p50 %s p99 %s, non-2xx %s\n  main thread %.1f us per request\n", name,
                qPrintable(number(QStringLiteral("Requests/sec:\\s+([\\d.]+)"))),
                qPrintable(number(QStringLiteral("\\n\\s+50%\\s+(\\S+)"))), qPrintable(number(QStringLiteral("\\n\\s+99%\\s+(\\S+)"))),
                qPrintable(number(QStringLiteral("Non-2xx or 3xx responses: (\\d+)"))),
                requests > 0 ? mainThreadSeconds * 1e6 / requests : 0.0);
    std::fflush(stdout);
}

int run(int seconds)
{
    bench_population::EngineDatabase database(QStringLiteral("webapi_requests.db"));
    const QList<qint64> userIds = database.addUsers(2, -1);
    const qint64 roomId = database.addRoom(RoomType::Public, QStringLiteral("all"));
    for (qint64 userId : userIds)
        database.relate(userId, roomId, false);
    const QString password = QStringLiteral("bench password");
    UserDao *users = database.cache()->userDao();
    const User reader = users->selectUserByUserId(userIds.first());
    users->insertOrReplaceUser(User(reader.userId(), reader.userName(),
                                    PasswordStore::makeStoredForm(User::passwordHashFromPassword(password)),
                                    UserStatus::Active, false, UserProperties(), 1, 1));
    TextMessageDao *messages = database.cache()->textMessageDao();
    const QString text = QStringLiteral("A message of ordinary length, with a few words in it.");
    for (int i = 0; i < kMessages; ++i) {
        const qint64 id = messages->nextTextMessageId();
        messages->insertTextMessage(TextMessage(id, userIds.at(i % 2), roomId, 0, TextMessageType::Regular,
                                                TextMarkupType::TextPlain, text, TextMessageProperties(),
                                                1700000000000 + id, 1700000000000 + id));
    }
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
    // Without TCP_NODELAY a response written in more than one TLS record waits for the client's delayed
    // acknowledgement (about 40 ms) before its last segment leaves; TESMAR_BENCH_NAGLE=1 keeps Nagle on to show it.
    const bool lowDelay = qEnvironmentVariableIntValue("TESMAR_BENCH_NAGLE") == 0;
    QObject::connect(listener, &TcpListener::newHttpConnection, httpServer, [httpServer, lowDelay](QTcpSocket *socket) {
        if (lowDelay)
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        httpServer->handleIncomingConnection(socket);
    });
    QObject::connect(httpServer, &HttpServer::httpRequest, dispatcher, &WebApiDispatcher::dispatch);

    const QByteArray sessionId = UserSession::generateUserSessionId();
    server->userSessionPool()->createUserSession(reader.userId(), sessionId, ClientType(ClientType::Web), {}, {}, {},
                                                 false);
    const QString url = QStringLiteral("https://127.0.0.1:%1/api/v1/rooms/%2/messages?direction=back&limit=50")
                            .arg(listener->serverPort())
                            .arg(roomId);
    const QStringList common{QStringLiteral("-t2"), QStringLiteral("-c16"), QStringLiteral("-d%1s").arg(seconds),
                             QStringLiteral("--latency")};
    std::printf("serving %s\n", qPrintable(url));
    std::fflush(stdout);
    double mainThreadSeconds = 0;
    QByteArray output = runWrk(common + QStringList{QStringLiteral("-H"),
                                                    QStringLiteral("Cookie: TesmarUserSessionId=")
                                                        + QString::fromLatin1(sessionId.toHex()),
                                                    url},
                               &mainThreadSeconds);
    report("GET 50 messages of a room, session cookie", output, mainThreadSeconds);
    output = runWrk(common + QStringList{QStringLiteral("-H"),
                                         QStringLiteral("Authorization: Basic ")
                                             + QString::fromLatin1((reader.userName() + QLatin1Char(':') + password)
                                                                       .toUtf8()
                                                                       .toBase64()),
                                         url},
                    &mainThreadSeconds);
    report("GET 50 messages of a room, Basic credentials", output, mainThreadSeconds);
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

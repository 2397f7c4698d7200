// How many authenticated web API requests per second the server answers, and what each costs its main thread.
//
// This process is the server side as the program runs it: the shared-port listener over TLS hands each HTTP
// connection to the kit's HTTP server, whose requests go through the API dispatch (authentication, route,
// handler, permission check, request handler, JSON); the engine runs over a real SQLite file with one public room
// of 10,000 messages. wrk is the client (2 threads, 16 keep-alive connections, 10 s), asking for the newest 50
// messages of the room, once with the session cookie of a browser login and once with Basic credentials (whose
// password check is remembered after the first request).
//
// A third case asks for a page of 8 messages of 900,000 letters each (a 7.2 MB answer) from a room of its own,
// over 2 connections: what such a page costs the main thread, which every other client waits on.
//
// Printed per case: requests per second as wrk counts them, wrk's latency percentiles, and the main thread's CPU
// time (user + system, from getrusage of the thread) divided by the number of requests answered.
//
// Usage: webapi_requests_bench [seconds]; default 10. Build it in a Release tree.
#include "bench_server.h"
#include "engine.h"
#include "engine_population.h"
#include "password_store.h"
#include "storage_cache.h"
#include "tcp_listener.h"
#include "text_message_dao.h"
#include "user_dao.h"
#include "web_api_bench.h"
#include "zuredu_dovado.h"

#include <cstdio>

namespace {

constexpr int kMessages = 10000;
constexpr int kLargeMessages = 8;
constexpr int kLargeMessageLetters = 900000;

void report(const char *name, const bench_web_api::WrkRun &wrk)
{
    std::printf("%s\n  requests/s %s, latency p50 %s p99 %s, non-2xx %s\n  main thread %.1f us per request\n", name,
                qPrintable(wrk.requestsPerSecond()), qPrintable(wrk.latencyP50()), qPrintable(wrk.latencyP99()),
                qPrintable(wrk.non2xx()), wrk.mainThreadUsPerRequest());
    std::fflush(stdout);
}

int run(int seconds)
{
    bench_population::EngineDatabase &database = bench_server::keptDatabase(QStringLiteral("webapi_requests.db"));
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
    const qint64 largeRoomId = database.addRoom(RoomType::Public, QStringLiteral("large"));
    database.relate(reader.userId(), largeRoomId, false);
    for (int i = 0; i < kLargeMessages; ++i) {
        const qint64 id = messages->nextTextMessageId();
        messages->insertTextMessage(TextMessage(id, reader.userId(), largeRoomId, 0, TextMessageType::Regular,
                                                TextMarkupType::TextPlain,
                                                QString(kLargeMessageLetters, QChar(u'a' + i)), TextMessageProperties(),
                                                1700000000000 + id, 1700000000000 + id));
    }
    Engine *engine = database.startEngine();

    ZureduDovado *server = bench_server::startServer(database, engine);
    TcpListener *listener = bench_server::startTlsListener(database, server);
    if (!listener)
        return 2;
    // Without TCP_NODELAY a response written in more than one TLS record waits for the client's delayed
    // acknowledgement (about 40 ms) before its last segment leaves; TESMAR_BENCH_NAGLE=1 keeps Nagle on to show it.
    bench_web_api::serveWebApi(server, listener, qEnvironmentVariableIntValue("TESMAR_BENCH_NAGLE") == 0);

    const QByteArray sessionId = bench_server::createWebSession(server, reader.userId());
    const QString url = QStringLiteral("https://127.0.0.1:%1/api/v1/rooms/%2/messages?direction=back&limit=50")
                            .arg(listener->serverPort())
                            .arg(roomId);
    const QStringList common = bench_web_api::wrkArguments(2, 16, seconds);
    std::printf("serving %s\n", qPrintable(url));
    std::fflush(stdout);
    report("GET 50 messages of a room, session cookie",
           bench_web_api::runWrk(common
                                 + QStringList{QStringLiteral("-H"), bench_web_api::sessionCookieHeader(sessionId), url}));
    const QString basic = QStringLiteral("Authorization: Basic ")
        + QString::fromLatin1((reader.userName() + QLatin1Char(':') + password).toUtf8().toBase64());
    report("GET 50 messages of a room, Basic credentials",
           bench_web_api::runWrk(common + QStringList{QStringLiteral("-H"), basic, url}));
    const QString largeUrl = QStringLiteral("https://127.0.0.1:%1/api/v1/rooms/%2/messages?direction=back&limit=100")
                                 .arg(listener->serverPort())
                                 .arg(largeRoomId);
    report("GET a page of 8 messages of 900,000 letters, session cookie",
           bench_web_api::runWrk(
               bench_web_api::wrkArguments(1, 2, seconds)
               + QStringList{QStringLiteral("-H"), bench_web_api::sessionCookieHeader(sessionId), largeUrl}));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return bench_web_api::runForSeconds(argc, argv, run);
}

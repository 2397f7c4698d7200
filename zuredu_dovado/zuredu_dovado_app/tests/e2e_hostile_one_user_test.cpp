// End to end, against the real program: one ordinary user keeps as many requests in flight as the server lets him,
// from twenty connections with four requests each, every one of them a list at its cap of 10,000 ids. The main thread
// takes the requests in turn by user, so two other users' pings wait for at most one of his requests, not for all
// eighty: their round trips stay within 100 ms of what they were before, and the server's memory does not grow with
// what he keeps waiting.
//
// Then the web: the same user posts message texts of 6 MB of JSON at once, whose bodies are all numbers. Such a body
// is parsed on a pool, not on the main thread, so the others' pings go on as before.
#include "e2e_figures.h"
#include "e2e_fixture.h"
#include "e2e_raw_https_connection.h"
#include "own_server.h"

#include "login_response.h"
#include "response.h"
#include "tcp_ping_request.h"
#include "tcp_ping_response.h"
#include "text_message_bundle_request.h"
#include "user_thumbnails_request.h"
#include "users_by_user_ids_request.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

using namespace client_server_protocol;

namespace e2e_hostile_one_user {
namespace {

constexpr int kConnections = 20;
// The messages in flight the server reads ahead of their answers on one connection.
constexpr int kInFlight = 4;
constexpr int kRounds = 5;
constexpr qint64 kIdsPerRequest = 10000;
// Far above every id the suite's server gives out.
constexpr qint64 kFirstMissingId = 5000000000;
// The rule: a bystander's round trip within 100 ms of his own without the flood.
constexpr qint64 kLatencyBoundMsec = 100;
// The requests in flight are a few megabytes in all; a server that kept a copy of each per connection, or its
// answers without bound, would grow with the rounds.
constexpr qint64 kRssGrowthBoundKib = 200 * 1024;

struct FloodCase {
    const char *name;
    std::function<std::unique_ptr<Request>(quint32 requestId, const QList<qint64> &ids)> make;
};

const FloodCase kFloodCases[] = {
    {"UsersByUserIds",
     [](quint32 r, const QList<qint64> &ids) {
         return std::make_unique<UsersByUserIdsRequest>(r, FlatSet<qint64>(ids));
     }},
    {"TextMessageBundle",
     [](quint32 r, const QList<qint64> &ids) {
         QMap<qint64, qint64> fromStart;
         for (const qint64 id : ids)
             fromStart.insert(fromStart.cend(), id, 0);
         return std::make_unique<TextMessageBundleRequest>(r, fromStart);
     }},
    {"UserThumbnails",
     [](quint32 r, const QList<qint64> &ids) {
         return std::make_unique<UserThumbnailsRequest>(r, FlatSet<qint64>(ids));
     }},
};

// The time the threads that carry a bystander's round trip through the server (its main thread and the connections'
// threads) have run so far, and the time they have waited for a processor while they could run, from the
// scheduler's statistics of each thread.
struct RoundTripThreads {
    qint64 runNsec = 0;
    qint64 waitNsec = 0;
};

RoundTripThreads roundTripThreadsOf(qint64 processId)
{
    RoundTripThreads threads;
    QList<qint64> ids = threadIdsOf(processId, QStringLiteral("TcpSocketWorker"));
    ids.prepend(processId);
    for (const qint64 id : std::as_const(ids)) {
        const qint64 runUsec = threadCpuUsecOf(processId, id);
        const qint64 waitUsec = runQueueWaitUsecOf(processId, id);
        if (runUsec < 0 || waitUsec < 0)
            continue;
        threads.runNsec += runUsec * 1000;
        threads.waitNsec += waitUsec * 1000;
    }
    return threads;
}

// A round trip as the server alone made it: the part of it in which the threads that carry it ran or waited for one
// another, without the part in which they waited for a processor that the machine's other work held. Scaled by the
// share of their runnable time those threads ran between the two looks (the mean: a round trip that met a longer
// wait than the mean keeps some of it, so the figure errs towards the slower).
qint64 serversOwnMsec(qint64 roundTripMsec, const RoundTripThreads &from, const RoundTripThreads &to)
{
    const qint64 run = to.runNsec - from.runNsec;
    const qint64 runnable = run + (to.waitNsec - from.waitNsec);
    if (roundTripMsec < 0 || runnable <= 0)
        return roundTripMsec;
    return qint64(double(roundTripMsec) * double(run) / double(runnable));
}

class E2eHostileOneUserTest : public E2eTeamFixture, public ::testing::WithParamInterface<FloodCase>
{ };

// The bystanders' round trips are held to the rule as the server makes them, apart from the machine's other work: on
// a machine whose every core is taken by other programs (a load of 20 to 60 from builds and other tests beside
// this one), the threads that carry them wait for a processor much of the time, before the flood as during it. That
// wait is taken out of either figure by the share of the time those threads ran while they could; the round trips
// as they were measured are printed beside.
// What held them before: the flood's answers kept the global pool's eight threads runnable at once, at the weight
// of the main thread: at a load of 31 the main thread waited 27 s for a processor in the 70 s of the thumbnails'
// flood (it ran 9.5 s) and the bystanders' p99 was 4.1 and 5.1 s against 54 ms before it (about 0.8 and 1 s by the
// measure above). And a connections' thread decoded each list at its cap, and encoded each answer naming 10,000
// users, itself, tens of milliseconds each under the sanitizer, while its other connections waited: with the pool
// at its lower weight, the bundles' flood still held the bystanders' p99 at 3.2 s at a load of 46, 914 and 895 ms
// by the measure above against a bound of 726 and 725 ms. With the decoding and encoding on pools, at a load of 37:
// users' lists 120 and 113 ms (25 and 21 before), bundles 140 and 122 ms (61 and 34), thumbnails 506 and 504 ms (59
// and 45); as measured, 323 / 304, 375 / 326 and 1,762 / 1,752 ms.
TEST_P(E2eHostileOneUserTest, OneUsersRequestsInFlightHoldNobodyElse)
{
    const FloodCase &flood = GetParam();
    QList<qint64> ids;
    for (qint64 id = kFirstMissingId; id < kFirstMissingId + kIdsPerRequest; ++id)
        ids.append(id);
    std::vector<std::unique_ptr<E2eClient>> connections;
    for (int i = 0; i < kConnections; ++i) {
        connections.push_back(loginAs(QStringLiteral("bob")));
        ASSERT_FALSE(HasFatalFailure());
    }

    const qint64 serverId = server().processId();
    PingerThread alice(port(), QStringLiteral("alice"), password(QStringLiteral("alice")));
    PingerThread admin(port(), QStringLiteral("admin"), password(QStringLiteral("admin")));
    ASSERT_TRUE(alice.waitUntilPinging());
    ASSERT_TRUE(admin.waitUntilPinging());
    // The pings of the log-ins are not the baseline's.
    alice.takeFigures(1);
    admin.takeFigures(1);
    const RoundTripThreads quietFrom = roundTripThreadsOf(serverId);
    const PingFigures aliceBefore = alice.takeFigures(100);
    const PingFigures adminBefore = admin.takeFigures(100);
    const RoundTripThreads floodFrom = roundTripThreadsOf(serverId);
    const qint64 rssBeforeKib = residentKiBOf(serverId);

    bool allAnswered = true;
    for (int round = 0; round < kRounds && allAnswered; ++round) {
        std::vector<std::vector<quint32>> sent(connections.size());
        for (size_t c = 0; c < connections.size(); ++c) {
            connections[c]->forgetReceived();
            for (int i = 0; i < kInFlight; ++i) {
                const quint32 requestId = connections[c]->nextRequestId();
                connections[c]->send(*flood.make(requestId, ids));
                sent[c].push_back(requestId);
            }
        }
        allAnswered = E2eClient::waitFor(
            [&] {
                for (size_t c = 0; c < connections.size(); ++c) {
                    int answers = 0;
                    for (const auto &message : connections[c]->messages()) {
                        const auto response = std::dynamic_pointer_cast<Response>(message);
                        if (response &&
                            std::find(sent[c].begin(), sent[c].end(), response->requestId()) != sent[c].end())
                            ++answers;
                    }
                    if (answers < kInFlight)
                        return false;
                }
                return true;
            },
            120000);
    }
    const RoundTripThreads floodTo = roundTripThreadsOf(serverId);
    bool aliceAllAnswered = false;
    bool adminAllAnswered = false;
    const PingFigures aliceDuring = alice.stop(&aliceAllAnswered);
    const PingFigures adminDuring = admin.stop(&adminAllAnswered);
    const qint64 rssAfterKib = residentKiBOf(serverId);

    const std::string during = QStringLiteral("during %1 connections x %2 %3 requests of %4 ids")
                                   .arg(kConnections)
                                   .arg(kInFlight)
                                   .arg(QLatin1String(flood.name))
                                   .arg(kIdsPerRequest)
                                   .toStdString();
    printFigures("alice before the flood", aliceBefore, rssBeforeKib, rssBeforeKib);
    printFigures(("alice " + during).c_str(), aliceDuring, rssBeforeKib, rssAfterKib);
    printFigures(("admin " + during).c_str(), adminDuring, rssBeforeKib, rssAfterKib);
    const auto share = [](const RoundTripThreads &from, const RoundTripThreads &to) {
        const qint64 run = to.runNsec - from.runNsec;
        return 100 * run / std::max<qint64>(1, run + to.waitNsec - from.waitNsec);
    };
    const qint64 aliceOwnBefore = serversOwnMsec(aliceBefore.p99Msec, quietFrom, floodFrom);
    const qint64 adminOwnBefore = serversOwnMsec(adminBefore.p99Msec, quietFrom, floodFrom);
    const qint64 aliceOwnDuring = serversOwnMsec(aliceDuring.p99Msec, floodFrom, floodTo);
    const qint64 adminOwnDuring = serversOwnMsec(adminDuring.p99Msec, floodFrom, floodTo);
    std::cout << "[figures] the main thread and the connections' threads ran " << share(quietFrom, floodFrom)
              << "% of the time they could before the flood and " << share(floodFrom, floodTo)
              << "% during it; the server's own p99: alice " << aliceOwnBefore << " -> " << aliceOwnDuring
              << " ms, admin " << adminOwnBefore << " -> " << adminOwnDuring << " ms" << std::endl;

    EXPECT_TRUE(allAnswered);
    for (const auto &connection : connections)
        EXPECT_TRUE(connection->isConnected());
    EXPECT_TRUE(aliceAllAnswered);
    EXPECT_TRUE(adminAllAnswered);
    // Within the rule's 100 ms of their own baseline (stretched by the time factor as every bound is).
    EXPECT_LE(aliceOwnDuring, aliceOwnBefore + boundMsec(kLatencyBoundMsec));
    EXPECT_LE(adminOwnDuring, adminOwnBefore + boundMsec(kLatencyBoundMsec));
    EXPECT_LT(rssAfterKib - rssBeforeKib, kRssGrowthBoundKib);
}

INSTANTIATE_TEST_SUITE_P(Floods, E2eHostileOneUserTest, ::testing::ValuesIn(kFloodCases),
                         [](const ::testing::TestParamInfo<FloodCase> &info) { return std::string(info.param.name); });

// ---- Long JSON bodies.

constexpr int kLongBodies = 8;
// Within the 6 MiB a message's text takes on the web, as numbers: each is a value to parse.
constexpr qsizetype kLongBodyBytes = 6000000;

class E2eHostileLongBodiesTest : public E2eTeamFixture
{ };

// A bystander's pings, one after the other on a thread of their own, each measured in the time the server's main
// thread ran while it was under way: what that thread did before answering it, however long it waited meanwhile for a
// core. On a shared machine that wait stretches a round trip's wall time many times over (at a load of 20 to 60 on 8
// cores the main thread waits three times as long as it runs); it is no work of the server's and does not count here.
class MainThreadTimePinger
{
public:
    MainThreadTimePinger(quint16 port, qint64 serverProcessId, const QString &userName, const QString &password)
    {
        m_thread.reset(QThread::create([this, port, serverProcessId, userName, password] {
            E2eClient client(port);
            if (!client.waitForEncrypted() || !client.handshake()
                || client.login(userName, password).status() != LoginResponseStatus::Success) {
                m_state = -1;
                return;
            }
            m_state = 1;
            while (!m_isStopping.load() && client.isConnected()) {
                client.forgetReceived();
                const qint64 before = mainThreadCpuUsecOf(serverProcessId);
                client.send(TcpPingRequest(client.nextRequestId(), QDateTime::currentMSecsSinceEpoch(), 0));
                if (!E2eClient::waitFor([&] { return !client.received<TcpPingResponse>().isEmpty(); }))
                    break;
                const QMutexLocker locker(&m_mutex);
                m_usec.append(mainThreadCpuUsecOf(serverProcessId) - before);
            }
            m_allAnswered = client.isConnected() && m_isStopping.load();
        }));
        m_thread->start();
    }
    ~MainThreadTimePinger() { stop(); }

    bool waitUntilPinging()
    {
        E2eClient::waitFor([&] { return m_state.load() != 0; });
        return m_state.load() == 1;
    }
    // The p99 in milliseconds of the pings answered since the last call, once there are `count` of them.
    qint64 takeP99Msec(int count)
    {
        E2eClient::waitFor([&] {
            const QMutexLocker locker(&m_mutex);
            return m_usec.size() >= count || m_state.load() != 1;
        });
        const QMutexLocker locker(&m_mutex);
        return p99Msec(std::exchange(m_usec, {}));
    }
    // Ends the pings; the p99 of those answered since the last take, and whether each ping sent was answered.
    qint64 stop(bool *allAnswered = nullptr)
    {
        m_isStopping = true;
        m_thread->wait();
        if (allAnswered)
            *allAnswered = m_allAnswered;
        return p99Msec(std::exchange(m_usec, {}));
    }

private:
    static qint64 p99Msec(QList<qint64> usec)
    {
        if (usec.isEmpty())
            return -1;
        std::sort(usec.begin(), usec.end());
        return usec.at(std::min<qsizetype>(usec.size() - 1, usec.size() * 99 / 100)) / 1000;
    }

    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_isStopping{false};
    std::atomic<int> m_state{0}; // 0 starting, 1 pinging, -1 failed to log in
    bool m_allAnswered = false;
    QMutex m_mutex;
    QList<qint64> m_usec;
};

// The bodies are read into pieces of their own and joined and parsed on a pool, and their parsed objects let go of
// there: what is left on the main thread is the decryption and one copy of each piece out of the socket, 64 KiB per
// turn. The bystanders' pings are judged in the main thread's own time (above). In wall time their p99 swings with
// the machine's load, whatever the server does: while a body's parsed object was still let go on the main thread
// and its buffer copied each time it doubled, 0.7 to 2.0 s at a load of 21 to 37 on 8 cores (0.2 to 0.5 s in the
// quieter runs), where the slowest ping's 428 ms were 105 ms of the main thread's run and 247 ms of its wait for a
// core; in main-thread time the p99 was 20 to 60 ms then, and is 15 to 22 ms now (0.2 to 0.6 s in wall time at a
// load of 41 to 45). Those holds were within the rule in main-thread time; what the figure catches is a body
// handled on the main thread: with the bodies parsed there, 1,361 ms against a bound of 611 ms at a load of 30
// (8,891 ms of the main thread's run for the 8 bodies; 17 ms and 1,288 ms as they are parsed now).
TEST_F(E2eHostileLongBodiesTest, LongJsonBodiesOfOneUserHoldNobodyElse)
{
    using e2e_raw_https::Answer;
    using e2e_raw_https::RawHttpsConnection;
    const qint64 roomId = createPublicRoom(*m_admin, QStringLiteral("long bodies"), {m_bob->userId()});
    ASSERT_GT(roomId, 0);
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port()) + "\r\n";
    const auto post = [&](const QByteArray &path, const QByteArray &extra, const QByteArray &body) {
        return "POST " + path + " HTTP/1.1\r\n" + host + extra + "Content-Type: application/json\r\nContent-Length: "
               + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    QByteArray session;
    {
        RawHttpsConnection login(port());
        ASSERT_TRUE(login.waitForEncrypted());
        login.write(post("/api/v1/login", QByteArray(),
                         QJsonDocument(QJsonObject{{QStringLiteral("userName"), QStringLiteral("bob")},
                                                   {QStringLiteral("password"), password(QStringLiteral("bob"))}})
                             .toJson(QJsonDocument::Compact)));
        const Answer answer = login.waitForAnswer();
        ASSERT_EQ(answer.status, 200) << answer.describe();
        session = e2e_raw_https::sessionIdOf(answer);
        ASSERT_FALSE(session.isEmpty());
    }
    QByteArray body = "{\"text\":\"numbers\",\"numbers\":[0";
    while (body.size() < kLongBodyBytes)
        body += ",0";
    body += "]}";
    const QByteArray request = post("/api/v1/rooms/" + QByteArray::number(roomId) + "/messages",
                                    "Authorization: Bearer " + session + "\r\n", body);

    QList<int> statuses;
    bool measuring = false;
    qint64 mainThreadBeforeP99Msec = -1;
    qint64 mainThreadDuringP99Msec = -1;
    bool mainThreadPingsAnswered = false;
    qint64 floodMainThreadMsec = -1;
    const BystanderFigures figures = whileBystandersPing([&] {
        MainThreadTimePinger bystander(port(), server().processId(), QStringLiteral("alice"),
                                       password(QStringLiteral("alice")));
        if (!bystander.waitUntilPinging())
            return;
        measuring = true;
        // What the main thread runs without the flood (the pings, its timers), at its rate: on a busy machine the
        // flood lasts longer and takes more of it in, which is no share of the flood's and is taken out.
        QElapsedTimer clock;
        clock.start();
        const qint64 quietUsecBefore = mainThreadCpuUsecOf(server().processId());
        mainThreadBeforeP99Msec = bystander.takeP99Msec(100);
        const double quietUsecPerMsec = double(mainThreadCpuUsecOf(server().processId()) - quietUsecBefore)
                                        / double(std::max<qint64>(1, clock.elapsed()));
        clock.restart();
        const qint64 floodUsecBefore = mainThreadCpuUsecOf(server().processId());
        // Each connection sends as soon as it is open, as a client does: the server closes one that says nothing
        // for its first seconds (its handshake's included), and on a loaded machine the bystanders' baseline and
        // the other handshakes take longer than that.
        std::vector<std::unique_ptr<RawHttpsConnection>> connections;
        for (int i = 0; i < kLongBodies; ++i) {
            connections.push_back(std::make_unique<RawHttpsConnection>(port()));
            if (!connections.back()->waitForEncrypted())
                return;
            connections.back()->write(request);
        }
        for (const auto &connection : connections)
            statuses.append(connection->waitForAnswer(waitCeilingMs(300000)).status);
        const qint64 floodUsec = mainThreadCpuUsecOf(server().processId()) - floodUsecBefore;
        floodMainThreadMsec =
            std::max<qint64>(0, floodUsec - qint64(quietUsecPerMsec * double(clock.elapsed()))) / 1000;
        mainThreadDuringP99Msec = bystander.stop(&mainThreadPingsAnswered);
    });
    ASSERT_TRUE(figures.pinging);
    ASSERT_TRUE(measuring);
    figures.print("before the long bodies",
                  QStringLiteral("during %1 web posts of %2 bytes of JSON numbers").arg(kLongBodies).arg(body.size())
                      .toStdString());
    std::cout << "[figures] alice's pings in the server's main-thread time: p99 " << mainThreadBeforeP99Msec
              << " ms before the long bodies, " << mainThreadDuringP99Msec << " ms during them; the main thread ran "
              << floodMainThreadMsec << " ms for the " << kLongBodies << " bodies beyond its rate without them"
              << std::endl;

    ASSERT_EQ(statuses.size(), kLongBodies);
    for (int i = 0; i < kLongBodies; ++i)
        EXPECT_GT(statuses.at(i), 0) << "post " << i;
    EXPECT_TRUE(figures.aliceAllAnswered);
    EXPECT_TRUE(figures.adminAllAnswered);
    EXPECT_TRUE(mainThreadPingsAnswered);
    EXPECT_GE(mainThreadBeforeP99Msec, 0);
    EXPECT_GE(mainThreadDuringP99Msec, 0);
    // The rule's 100 ms of the bystander's own baseline, in the main thread's time (stretched by the time factor as
    // every bound is).
    EXPECT_LE(mainThreadDuringP99Msec, mainThreadBeforeP99Msec + boundMsec(kLatencyBoundMsec));
}

// A stop while long bodies are still being parsed: the bodies parsed meanwhile start no request of a server that is
// going (whose sessions have ended), and the program ends cleanly.
TEST(E2eLongBodiesAtStopTest, AStopWhileLongBodiesAreParsedEndsCleanly)
{
    using e2e_raw_https::Answer;
    using e2e_raw_https::RawHttpsConnection;
    OwnServer own;
    ASSERT_TRUE(own.start());
    const auto post = [&](const QByteArray &path, const QByteArray &extra, const QByteArray &body) {
        return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra
               + "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
               + body;
    };
    QByteArray session;
    {
        RawHttpsConnection login(own.port());
        ASSERT_TRUE(login.waitForEncrypted());
        login.write(post("/api/v1/login", QByteArray(),
                         QJsonDocument(QJsonObject{{QStringLiteral("userName"), QStringLiteral("admin")},
                                                   {QStringLiteral("password"), own.adminPassword()}})
                             .toJson(QJsonDocument::Compact)));
        const Answer answer = login.waitForAnswer();
        ASSERT_EQ(answer.status, 200) << answer.describe();
        session = e2e_raw_https::sessionIdOf(answer);
        ASSERT_FALSE(session.isEmpty());
    }
    QByteArray body = "{\"text\":\"numbers\",\"numbers\":[0";
    while (body.size() < kLongBodyBytes)
        body += ",0";
    body += "]}";
    // A room nobody has: each post is refused, but only once its body is parsed.
    const QByteArray request = post("/api/v1/rooms/999999/messages", "Authorization: Bearer " + session + "\r\n", body);
    std::vector<std::unique_ptr<RawHttpsConnection>> connections;
    for (int i = 0; i < kLongBodies; ++i) {
        connections.push_back(std::make_unique<RawHttpsConnection>(own.port()));
        ASSERT_TRUE(connections.back()->waitForEncrypted());
    }
    // All at once, as a client with many connections sends: each connection's first bytes go out at once.
    for (const auto &connection : connections)
        connection->write(request);
    // The first answer comes once its body is parsed; the pool's two threads hold the others' still.
    connections.front()->waitForAnswer(waitCeilingMs(120000));
    EXPECT_TRUE(own.stop()) << own.lastOutput().right(3000).toStdString();
}

} // namespace
} // namespace e2e_hostile_one_user

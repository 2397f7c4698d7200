// End to end, against the running server program: password guessing by a hostile peer. Logins through the web
// API are counted by the caller's address like framed and Basic ones; failures of a known name (the administrator's)
// from other addresses never lock its owner out; the web API's refusal of an unknown name takes as long as one of a
// known name; a directory that hands out the same paging cookie again does not keep the synchronisation looping;
// and spellings of a directory user's name share its pauses. Peers use several addresses of the loopback network
// (curl binds its source to 127.0.0.x). Each case prints its figures on a line starting with "[ figures ]".
#include "e2e_fixture.h"

#include "directory_server_options.h"
#include "login_request.h"
#include "login_response.h"
#include "login_throttle.h"
#include "scripted_directory.h"
#include "set_directory_server_options_request.h"
#include "slapd_server.h"
#include "test_timing.h"
#include "thread_affinity.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <iostream>

#include <sys/resource.h>

using namespace client_server_protocol;

namespace hostile_logins_e2e {

// One HTTP exchange made by curl from a source address: the status (0 when none came), the time curl took for
// it in seconds and the body.
struct CurlAnswer
{
    int status = 0;
    double seconds = 0;
    QByteArray body;
};

CurlAnswer runCurl(const QString &source, const QStringList &arguments)
{
    QProcess process;
    const QStringList common{QStringLiteral("-sk"), QStringLiteral("--interface"), source,
                             QStringLiteral("--max-time"), QString::number(waitCeilingMs(60000) / 1000),
                             QStringLiteral("-w"), QStringLiteral("\n%{http_code} %{time_total}")};
    process.start(QStringLiteral("curl"), common + arguments);
    CurlAnswer answer;
    if (!process.waitForFinished(waitCeilingMs(90000))) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "curl did not end: " << arguments.join(u' ').toStdString();
        return answer;
    }
    const QByteArray output = process.readAllStandardOutput();
    const qsizetype lastLine = output.lastIndexOf('\n');
    const QList<QByteArray> figures = output.mid(lastLine + 1).split(' ');
    if (lastLine < 0 || figures.size() != 2) {
        ADD_FAILURE() << "curl said: " << output.constData() << process.readAllStandardError().constData();
        return answer;
    }
    answer.body = output.left(lastLine);
    answer.status = figures.at(0).toInt();
    answer.seconds = figures.at(1).toDouble();
    return answer;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

class E2eHostileLoginsTest : public E2eFixture
{
protected:
    static QString url(const QString &path) { return QStringLiteral("https://127.0.0.1:%1").arg(port()) + path; }

    // POST /api/v1/login from the source address.
    static CurlAnswer postLogin(const QString &source, const QString &userName, const QString &password)
    {
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("userName"), userName},
                                                          {QStringLiteral("password"), password}})
                                    .toJson(QJsonDocument::Compact);
        return runCurl(source, {QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"),
                                QStringLiteral("--data-binary"), QString::fromUtf8(body),
                                url(QStringLiteral("/api/v1/login"))});
    }
    // GET /api/v1/status with Basic credentials from the source address.
    static CurlAnswer basicStatus(const QString &source, const QString &userName, const QString &password)
    {
        return runCurl(source, {QStringLiteral("-u"), userName + QLatin1Char(':') + password,
                                url(QStringLiteral("/api/v1/status"))});
    }
};

TEST_F(E2eHostileLoginsTest, APostedLoginIsThrottledByTheCallersAddress)
{
    const QString guesser = QStringLiteral("127.0.0.8");
    // Many names from one address: the address's own mark of failures locks it out, and the logins after it are
    // told to wait.
    for (int i = 0; i < LoginThrottle::kMaxAddressFailures + 3; ++i) {
        const CurlAnswer failed = postLogin(guesser, QStringLiteral("guess-%1").arg(i), QStringLiteral("guess"));
        EXPECT_EQ(failed.status, i < LoginThrottle::kMaxAddressFailures ? 401 : 429) << failed.body.constData();
    }
    // The right password of another account is refused from there too.
    const CurlAnswer refused = postLogin(guesser, QStringLiteral("bob"), password(QStringLiteral("bob")));
    EXPECT_EQ(refused.status, 429) << refused.body.constData();
    // Elsewhere the account is untouched.
    const CurlAnswer accepted = postLogin(QStringLiteral("127.0.0.18"), QStringLiteral("bob"),
                                          password(QStringLiteral("bob")));
    EXPECT_EQ(accepted.status, 200) << accepted.body.constData();
    std::cout << "[ figures ] right password from the guessing address: HTTP " << refused.status << " after "
              << refused.seconds << " s; from another address: HTTP " << accepted.status << " after "
              << accepted.seconds << " s" << std::endl;
}

TEST_F(E2eHostileLoginsTest, FailuresOfTheAdministratorsNameNeverLockItsOwnerOut)
{
    // Anyone knows the name "admin": wrong passwords on the web API's login from one address and in Basic
    // credentials from another, more than a lock-out of the account would need.
    const QString webGuesser = QStringLiteral("127.0.0.9");
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(postLogin(webGuesser, QStringLiteral("admin"), QStringLiteral("guess %1").arg(i)).status,
                  i < LoginThrottle::kMaxFailures ? 401 : 429);
    }
    // The address that guessed is kept out, even with the right password. Asked at once: the lock-out is a span of
    // time, which the slower steps below could outlast on a busy machine.
    const CurlAnswer guesser = postLogin(webGuesser, QStringLiteral("admin"), password(QStringLiteral("admin")));
    EXPECT_EQ(guesser.status, 429) << guesser.body.constData();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(basicStatus(QStringLiteral("127.0.0.19"), QStringLiteral("admin"), QStringLiteral("basic %1").arg(i))
                      .status,
                  401);
    }

    // The administrator still logs in, on the framed protocol and on the web, from addresses that guessed nothing.
    QElapsedTimer framedTime;
    framedTime.start();
    const std::unique_ptr<E2eClient> admin = loginAs(QStringLiteral("admin"));
    const qint64 framedMsec = framedTime.elapsed();
    EXPECT_GT(admin->userId(), 0);
    const CurlAnswer web = postLogin(QStringLiteral("127.0.0.29"), QStringLiteral("admin"),
                                     password(QStringLiteral("admin")));
    EXPECT_EQ(web.status, 200) << web.body.constData();
    std::cout << "[ figures ] after 11 failures of admin: framed login from 127.0.0.1 in " << framedMsec
              << " ms, web login from another address HTTP " << web.status << " in " << web.seconds
              << " s, from the guessing address HTTP " << guesser.status << " in " << guesser.seconds << " s"
              << std::endl;
}

TEST_F(E2eHostileLoginsTest, TheWebLoginOfAnUnknownNameTakesAsLongAsOneOfAKnownName)
{
    // Four tries of each, from addresses of their own, stay below every lock-out and delay.
    QList<double> known, unknown, ratios;
    QByteArray knownBody, unknownBody;
    for (int i = 0; i < 4; ++i) {
        const CurlAnswer a = postLogin(QStringLiteral("127.0.0.10"), QStringLiteral("alice"),
                                       QStringLiteral("wrong %1").arg(i));
        const CurlAnswer b = postLogin(QStringLiteral("127.0.0.11"), QStringLiteral("nobody-here"),
                                       QStringLiteral("wrong %1").arg(i));
        EXPECT_EQ(a.status, 401);
        EXPECT_EQ(b.status, 401);
        known.append(a.seconds);
        unknown.append(b.seconds);
        ratios.append(b.seconds / std::max(a.seconds, 1e-6));
        knownBody = a.body;
        unknownBody = b.body;
    }
    EXPECT_EQ(unknownBody, knownBody);
    std::cout << "[ figures ] web login refusal, median of 4: known name " << median(known) * 1000
              << " ms, unknown name " << median(unknown) * 1000 << " ms" << std::endl;
    // Both pay for a memory-hard hash; without it the unknown name is answered many times faster. The margin is
    // wide: only a skipped hash comes near it. Each pair is compared, as its two logins ran back to back and met
    // the same load of the machine.
    EXPECT_GT(median(ratios), 0.25) << "known: " << median(known) << " s, unknown: " << median(unknown) << " s";
}

// The server's threads as /proc shows them: each one's name, id and stat line.
struct ServerThread
{
    QString name;
    pid_t id;
    QByteArray stat;
};

QList<ServerThread> serverThreads(qint64 processId)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(processId);
    QList<ServerThread> threads;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks + QLatin1Char('/') + task + QStringLiteral("/stat"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
        threads.append({QString::fromUtf8(stat.mid(open + 1, close - open - 1)), pid_t(task.toInt()), stat});
    }
    return threads;
}

// The work a newcomer makes (its TLS handshake, its password's hash) runs at the lowest weight, below the threads
// that serve the sessions already in: a crowd of logins delays logins, not everybody's messages.
TEST_F(E2eHostileLoginsTest, TheThreadsOfNewcomersRunBelowTheSessionsAlreadyIn)
{
    QMap<QString, QSet<QByteArray>> niceByThread;
    for (const ServerThread &thread : serverThreads(server().processId())) {
        // The nice value is field 19, the 17th after the state (field 3) that follows the parenthesised name.
        const QList<QByteArray> fields = thread.stat.mid(thread.stat.lastIndexOf(')') + 2).split(' ');
        niceByThread[thread.name].insert(fields.value(16));
    }
    const auto niceOf = [&](const QString &prefix) {
        QSet<QByteArray> values;
        for (auto it = niceByThread.cbegin(); it != niceByThread.cend(); ++it) {
            if (it.key().startsWith(prefix))
                values.unite(it.value());
        }
        return values;
    };
    EXPECT_EQ(niceOf(QStringLiteral("TlsHandshake")), QSet<QByteArray>{"19"})
        << niceByThread.keys().join(' ').toStdString();
    EXPECT_EQ(niceOf(QStringLiteral("PasswordStore")), QSet<QByteArray>{"19"});
    // The server starts at this test's own nice value (0 unless the tests themselves run under nice).
    const QByteArray inherited = QByteArray::number(getpriority(PRIO_PROCESS, 0));
    EXPECT_EQ(niceOf(QStringLiteral("zuredu_dovado")), QSet<QByteArray>{inherited});
    EXPECT_EQ(niceOf(QStringLiteral("TcpSocketWorker")), QSet<QByteArray>{inherited});
    // The pools of the requests' long work run at a tenth of those threads' weight (or lower, when started so).
    const QByteArray longWork = QByteArray::number(std::max(10, getpriority(PRIO_PROCESS, 0)));
    EXPECT_EQ(niceOf(QStringLiteral("Thread (pooled)")), QSet<QByteArray>{longWork});
    EXPECT_EQ(niceOf(QStringLiteral("FrameDecoding")), QSet<QByteArray>{longWork});
}

// The socket worker threads, one per CPU of the server, each keep to a CPU of their own, so that no two of them
// queue on one CPU while another runs the newcomers' work; the other threads go wherever the scheduler puts them.
TEST_F(E2eHostileLoginsTest, EachSocketWorkerThreadKeepsToACpuOfItsOwn)
{
    const QList<int> serverCpus = ThreadAffinity::cpusOfThread(pid_t(server().processId()));
    ASSERT_FALSE(serverCpus.isEmpty());
    QList<QList<int>> workerCpus;
    // The threads are made with the first connection and keep to their CPUs as they start.
    EXPECT_TRUE(E2eClient::waitFor([&] {
        workerCpus.clear();
        for (const ServerThread &thread : serverThreads(server().processId())) {
            if (thread.name.startsWith(QStringLiteral("TcpSocketWorker")))
                workerCpus.append(ThreadAffinity::cpusOfThread(thread.id));
        }
        return workerCpus.size() == serverCpus.size()
            && std::all_of(workerCpus.cbegin(), workerCpus.cend(),
                           [](const QList<int> &cpus) { return cpus.size() == 1; });
    }));
    QSet<int> taken;
    for (const QList<int> &cpus : std::as_const(workerCpus))
        taken.unite(QSet<int>(cpus.cbegin(), cpus.cend()));
    EXPECT_EQ(taken, QSet<int>(serverCpus.cbegin(), serverCpus.cend()));
}

class E2eHostileDirectoryTest : public E2eFixture
{
};

TEST_F(E2eHostileDirectoryTest, ADirectoryThatRepeatsItsPagingCookieEndsTheSynchronisation)
{
    // Every page holds one more person and hands out the same cookie again.
    ScriptedDirectory directory;
    int searches = 0;
    directory.setResponder([&searches](const ScriptedDirectory::Request &request) -> QByteArray {
        if (request.type == ScriptedDirectory::BindRequest)
            return ScriptedDirectory::response(ScriptedDirectory::BindResponse, request.id, 0);
        if (request.type != ScriptedDirectory::SearchRequest)
            return QByteArray();
        const QByteArray uid = "looper" + QByteArray::number(++searches);
        return ScriptedDirectory::entry(request.id, QStringLiteral("uid=%1,ou=people,dc=test").arg(uid), "uid", uid)
            + ScriptedDirectory::response(ScriptedDirectory::SearchResultDone, request.id, 0,
                                          ScriptedDirectory::pagedCookie("again"));
    });
    const std::unique_ptr<E2eClient> admin = loginAs(QStringLiteral("admin"));
    const qint64 rssBefore = residentKiBOf(server().processId());
    const auto directoryOptions = [&](bool isEnabled) {
        return DirectoryServerOptions(isEnabled, HostPort(QStringLiteral("127.0.0.1"), directory.port()), false,
                                      QStringLiteral("cn=service,dc=test"), QStringLiteral("service secret"),
                                      QStringLiteral("ou=people,dc=test"), QStringLiteral("uid"), isEnabled, 3600000,
                                      DirectoryFieldMapping::defaultMapping());
    };
    const auto set = admin->call<SetDirectoryServerOptionsResponse>(
        SetDirectoryServerOptionsRequest(admin->nextRequestId(), directoryOptions(true), true));
    ASSERT_TRUE(set);
    ASSERT_EQ(set->error().errorCode(), 0) << set->toString().toStdString();

    const QString givenUp = QStringLiteral("LDAP search given up: the directory repeats a paging cookie after 2 pages");
    const bool isGivenUp = E2eClient::waitFor([&] { return server().output().contains(givenUp); },
                                              waitCeilingMs(30000));
    const qint64 rssAfter = residentKiBOf(server().processId());
    std::cout << "[ figures ] pages the server asked for: " << searches << ", resident memory " << rssBefore
              << " KiB before, " << rssAfter << " KiB after" << std::endl;
    EXPECT_TRUE(isGivenUp);
    // The synchroniser's line follows the client's in the same turn, but may reach us a read later.
    EXPECT_TRUE(E2eClient::waitFor(
        [&] { return server().output().contains(QStringLiteral("Directory Server search failure: nobody is suspended")); },
        waitCeilingMs(30000)));

    // Switching the directory off ends what is left of the run; no page was asked for since.
    const auto off = admin->call<SetDirectoryServerOptionsResponse>(
        SetDirectoryServerOptionsRequest(admin->nextRequestId(), directoryOptions(false), false));
    ASSERT_TRUE(off);
    EXPECT_TRUE(admin->roundTrip());
    EXPECT_EQ(searches, 2);
}

// A directory finds a name whatever its letter case, and the directory login takes it in lower case; the pauses
// count it the same way. From one address, twelve wrong passwords under twelve spellings of one directory user's
// name reach the directory five times, and the right password after them is refused while the pause lasts.
TEST_F(E2eHostileDirectoryTest, SpellingsOfADirectoryNameShareItsPause)
{
    SlapdServer slapd;
    ASSERT_TRUE(slapd.start(SlapdServer::ldif(SlapdServer::person("carol", "carol", "carol-pw"))));
    const std::unique_ptr<E2eClient> admin = loginAs(QStringLiteral("admin"));
    const auto directoryOptions = [&](bool isEnabled) {
        return DirectoryServerOptions(isEnabled, HostPort(QStringLiteral("127.0.0.1"), slapd.port()), false,
                                      QString::fromLatin1(SlapdServer::ServiceDn),
                                      QString::fromLatin1(SlapdServer::ServicePassword),
                                      QString::fromLatin1(SlapdServer::PeopleDn), QStringLiteral("uid"), false, 3600000,
                                      DirectoryFieldMapping::defaultMapping());
    };
    const auto set = admin->call<SetDirectoryServerOptionsResponse>(
        SetDirectoryServerOptionsRequest(admin->nextRequestId(), directoryOptions(true), true));
    ASSERT_TRUE(set);
    ASSERT_EQ(set->error().errorCode(), 0) << set->toString().toStdString();

    // Twelve spellings of "carol", none of them the lower-case one.
    QStringList spellings;
    for (int mask = 1; spellings.size() < 12; ++mask) {
        QString spelling = QStringLiteral("carol");
        for (int i = 0; i < spelling.size(); ++i) {
            if (mask & (1 << i))
                spelling[i] = spelling.at(i).toUpper();
        }
        spellings.append(spelling);
    }
    // The first failures one after another, as a lock-out needs them; those after it at once, each on a connection
    // of its own, since each refusal waits.
    QMap<QString, int> statuses;
    const std::unique_ptr<E2eClient> guesser = connectClient();
    for (int i = 0; i < LoginThrottle::kMaxFailures; ++i)
        ++statuses[guesser->login(spellings.at(i), QStringLiteral("wrong")).status().name()];
    countWrongLoginsAtOnce(spellings.mid(LoginThrottle::kMaxFailures), &statuses);
    const LoginResponse right = guesser->login(QStringLiteral("carol"), QStringLiteral("carol-pw"));

    std::cout << "[ figures ] " << spellings.size()
              << " spellings from one address: " << countsText(statuses).toStdString()
              << "; then the right password: " << right.status().name().toStdString() << std::endl;
    EXPECT_EQ(statuses.value(QStringLiteral("DirectoryServerInvalidCredentialsError")), LoginThrottle::kMaxFailures);
    EXPECT_EQ(statuses.value(QStringLiteral("InvalidPasswordError")), spellings.size() - LoginThrottle::kMaxFailures);
    EXPECT_EQ(right.status().value(), LoginResponseStatus::InvalidPasswordError);

    const auto off = admin->call<SetDirectoryServerOptionsResponse>(
        SetDirectoryServerOptionsRequest(admin->nextRequestId(), directoryOptions(false), false));
    ASSERT_TRUE(off);
}

} // namespace hostile_logins_e2e

// The directory server's users in the local table: a slapd started in a temporary folder holds 10,000 people
// (names, three mail values, a phone number, a title).
//
// Sync10k: one synchronisation run that creates all 10,000 users from an empty table, then a second run over the
// unchanged directory. Counters: first_run_ms and second_run_ms (from the run's start to its end), second_run_writes
// (users and pictures written by the second run; 0 expected), first_run_stamp_writes and second_run_stamp_writes (rows
// written into DIRECTORY_PASSWORD_STAMP: one a user, then none) and longest_stall_ms, the longest time the main event
// loop went without a turn during both runs, measured by a zero-interval timer.
//
// Logins100: 100 directory logins one after another through the login request handler without a connection (as
// the web API runs them): service bind, search, user bind, the entry written into the local user, the session
// made. per_login is the wall time of one login.
#include "bench_support.h"
#include "directory_server_options.h"
#include "directory_server_synchronizer.h"
#include "engine.h"
#include "engine_event.h"
#include "engine_population.h"
#include "login_request.h"
#include "login_response.h"
#include "network_message_processor.h"
#include "password_store.h"
#include "request_handler.h"
#include "server_property_engine.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "zuredu_dovado.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Also the number of writes the first synchronisation must produce to count as complete.
constexpr int EntryCount = 10000;
// These go into both the directory data and the options the engine binds with, so the two sides
// always agree.
const char *const ServiceDn = "cn=service,dc=bench";
const char *const ServicePassword = "bench-service-7";

// slapd with EntryCount people under ou=people,dc=bench, plain LDAP on 127.0.0.1.
class Slapd
{
public:
    // Writes the configuration and the data, loads them offline with slapadd, then starts slapd
    // and waits until it accepts connections. The load must finish before the server opens the
    // database. False when any step fails.
    bool start()
    {
        const QString dir = m_dir.path();
        // Without "sizelimit unlimited" slapd would cut a search off at its default limit, far
        // below 10,000 entries. maxsize caps the database at 1 GiB.
        QString conf = QStringLiteral("include /etc/ldap/schema/core.schema\ninclude /etc/ldap/schema/cosine.schema\n"
                                      "include /etc/ldap/schema/inetorgperson.schema\n"
                                      "modulepath /usr/lib/ldap\nmoduleload back_mdb\n"
                                      "sizelimit unlimited\n"
                                      "database mdb\nmaxsize 1073741824\nsuffix \"dc=bench\"\n"
                                      "rootdn \"cn=admin,dc=bench\"\n"
                                      // Directories index their login attribute; without it every search
                                      // walks all entries and slapd's time would swamp ours.
                                      "index uid,objectClass eq\n");
        conf += QStringLiteral("directory %1/db\n").arg(dir);
        // slapd applies the first rule that matches, so the password rule has to stand before the
        // general one. Passwords can then be used for a bind but not read, while all other
        // attributes are readable.
        conf += QStringLiteral("access to attrs=userPassword by anonymous auth by * none\naccess to * by * read\n");
        QByteArray ldif = QByteArrayLiteral("dn: dc=bench\nobjectClass: dcObject\nobjectClass: organization\n"
                                            "o: bench\ndc: bench\n\ndn: ou=people,dc=bench\n"
                                            "objectClass: organizationalUnit\nou: people\n\n"
                                            "dn: cn=service,dc=bench\nobjectClass: person\ncn: service\nsn: service\n"
                                            "userPassword: ");
        ldif += ServicePassword;
        ldif += "\n\n";
        for (int i = 0; i < EntryCount; ++i) {
            // arg() replaces every %1, so entry 7 has uid User7, three addresses with a 7 in them
            // and password7. The uid differs in case from the entry's DN and from the names
            // BM_Logins100 uses; LDAP compares uid without regard to case.
            ldif += QStringLiteral("dn: uid=user%1,ou=people,dc=bench\nobjectClass: inetOrgPerson\nuid: User%1\n"
                                   "cn: User %1\ngivenName: Given%1\nsn: Family%1\nmail: user%1@example.com\n"
                                   "mail: u%1@example.org\nmail: user.%1@example.net\ntelephoneNumber: +1 555 %1\n"
                                   "title: Engineer\nuserPassword: password%1\n\n")
                        .arg(i)
                        .toUtf8();
        }
        // The db folder must exist before slapadd runs, as the mdb backend does not create it.
        if (!write(QStringLiteral("slapd.conf"), conf.toUtf8()) || !write(QStringLiteral("data.ldif"), ldif)
            || !QDir(dir).mkpath(QStringLiteral("db")))
            return false;
        QProcess slapadd;
        slapadd.start(QStringLiteral("/usr/sbin/slapadd"),
                      {"-q", "-f", m_dir.filePath("slapd.conf"), "-l", m_dir.filePath("data.ldif")});
        if (!slapadd.waitForFinished(300000) || slapadd.exitCode() != 0)
            return false;
        // Takes a free port from the system and releases it again, so that slapd can bind the same
        // number.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        // With -d, even at level 0, slapd stays in the foreground. m_process is then the server
        // itself, and the destructor can stop it.
        m_process.start(QStringLiteral("/usr/sbin/slapd"),
                        {"-d", "0", "-f", m_dir.filePath("slapd.conf"), "-h",
                         QStringLiteral("ldap://127.0.0.1:%1/").arg(m_port)});
        // A started process does not listen at once, so connections are tried for up to 20 seconds
        // with a short pause after each failure.
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(200))
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    // Stops slapd before its folder goes: the wait ends before any member is destroyed, and m_dir,
    // declared first, is destroyed last.
    ~Slapd()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    quint16 port() const { return m_port; }

private:
    bool write(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

// One slapd serves both benchmarks. The first call starts it and loads the data, later calls
// return the same instance, and the exit hook stops it. A failed start ends the program.
Slapd &slapd()
{
    static Slapd *instance = [] {
        auto *s = new Slapd();
        if (!s->start())
            qFatal("slapd does not start");
        bench_support::atExit([s] { delete s; });
        return s;
    }();
    return *instance;
}

// Asking for the port starts slapd if it is not yet running, so the first call can take long and
// belongs outside the timed part.
DirectoryServerOptions options()
{
    return DirectoryServerOptions(true, HostPort(QStringLiteral("127.0.0.1"), slapd().port()), false,
                                  QString::fromLatin1(ServiceDn), QString::fromLatin1(ServicePassword),
                                  QStringLiteral("ou=people,dc=bench"), QStringLiteral("uid"), true, 3600000,
                                  DirectoryFieldMapping::defaultMapping());
}

// The longest gap between two turns of the event loop while it runs.
class StallMeter
{
public:
    // A zero-interval timer fires once per turn of the event loop, so the time between two firings
    // is the length of a turn. Firings at 2, 5 and 45 ms give a longest gap of 40 ms. The first
    // gap counts from construction because m_lastNs starts at 0, together with the clock.
    StallMeter()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestNs = std::max(m_longestNs, now - m_lastNs);
            m_lastNs = now;
        });
        m_clock.start();
        m_timer.start(0);
    }
    double longestMs() const { return double(m_longestNs) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};

// Tests the condition before each turn and sleeps while no event is pending, so whatever makes
// done() true has to come from an event. There is no time limit.
void runUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Runs the sqlite3 shell on the database beside the storage (between turns, no transaction open): the first line of
// its output.
QString sqliteShell(const QString &path, const QString &sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path, sql});
    // A failed or overlong run gives a null string, which stampWrites() turns into 0.
    if (!shell.waitForFinished(60000) || shell.exitCode() != 0)
        return QString();
    return QString::fromUtf8(shell.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
}

// The rows written into DIRECTORY_PASSWORD_STAMP since installStampWriteCounter, as a trigger of the shell's counts
// them.
void installStampWriteCounter(const QString &path)
{
    // The trigger is stored in the database file, so it also fires for inserts made through the
    // storage's own connection. It counts inserts, not updates of existing rows. The stamp table
    // must exist already, hence the call after startEngine().
    sqliteShell(path, QStringLiteral("CREATE TABLE BENCH_STAMP_WRITES (N INTEGER); INSERT INTO BENCH_STAMP_WRITES "
                                     "VALUES (0); CREATE TRIGGER BENCH_STAMP_WRITE AFTER INSERT ON "
                                     "DIRECTORY_PASSWORD_STAMP BEGIN UPDATE BENCH_STAMP_WRITES SET N = N + 1; END;"));
}
int stampWrites(const QString &path)
{
    // The shell is another process and sees only committed rows, so the current turn is finished
    // first.
    bench_support::finishTurn();
    return sqliteShell(path, QStringLiteral("SELECT N FROM BENCH_STAMP_WRITES")).toInt();
}

void BM_Sync10k(benchmark::State &state)
{
    bool incomplete = false;
    for (auto _ : state) {
        state.PauseTiming();
        // A new database for each iteration, so that the first run finds no users to compare with.
        bench_population::EngineDatabase database(QStringLiteral("ldap_sync.db"));
        Engine *engine = database.startEngine();
        const QString path = database.filePath(QStringLiteral("ldap_sync.db"));
        installStampWriteCounter(path);
        // The options must be set before the synchronizer is created, because its first run begins
        // without a further call.
        engine->serverPropertyEngine()->setDirectoryServerOptions(options());
        int writes = 0;
        QObject::connect(engine, &Engine::engineEvent, [&writes](const EngineEvent &event) {
            switch (event.type().value()) {
            case EngineEventType::UserCreated:
            case EngineEventType::UserUpdated:
            case EngineEventType::UserPictureCreated:
            case EngineEventType::UserPictureChanged:
            case EngineEventType::UserPictureDeleted:
                ++writes;
                break;
            default:
                break;
            }
        });
        state.ResumeTiming();

        StallMeter stalls;
        QElapsedTimer clock;
        clock.start();
        auto *synchronizer = new DirectoryServerSynchronizer(engine, nullptr);
        // Waits for ended rather than completed runs: a run that fails also ends the wait, and
        // completedRuns() exposes it below.
        runUntil([synchronizer] { return synchronizer->endedRuns() == 1; });
        const double firstMs = double(clock.nsecsElapsed()) / 1e6;
        const int firstWrites = writes;
        state.PauseTiming();
        // Read with the timer paused, since starting a shell is not part of a synchronisation. The
        // value is the baseline for the second run.
        const int firstStampWrites = stampWrites(path);
        state.ResumeTiming();
        clock.restart();
        synchronizer->restart();
        runUntil([synchronizer] { return synchronizer->endedRuns() == 2; });
        const double secondMs = double(clock.nsecsElapsed()) / 1e6;

        state.PauseTiming();
        // The directory holds no pictures, so a full first run makes exactly 10,000 writes, one
        // for each user.
        incomplete = incomplete || synchronizer->completedRuns() != 2 || firstWrites != EntryCount;
        state.counters["first_run_writes"] = firstWrites;
        state.counters["first_run_ms"] = firstMs;
        state.counters["second_run_ms"] = secondMs;
        // writes keeps counting through both runs, so the second run's share is the difference:
        // 10,000 - 10,000 = 0 when nothing was rewritten.
        state.counters["second_run_writes"] = writes - firstWrites;
        state.counters["first_run_stamp_writes"] = firstStampWrites;
        state.counters["second_run_stamp_writes"] = stampWrites(path) - firstStampWrites;
        state.counters["longest_stall_ms"] = stalls.longestMs();
        // The synchronizer works on the engine and therefore goes first; the database leaves scope
        // after both.
        delete synchronizer;
        delete engine;
        bench_support::finishTurn();
        state.ResumeTiming();
    }
    if (incomplete)
        state.SkipWithError("a run did not complete");
}
// Wall time, because much of the work is done by slapd, whose processor time would not be counted
// here.
BENCHMARK(BM_Sync10k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Logins100(benchmark::State &state)
{
    bench_population::EngineDatabase database(QStringLiteral("ldap_login.db"));
    Engine *engine = database.startEngine();
    DirectoryServerOptions login = options();
    // Takes everything over from options() except the eighth argument, which is false here and
    // true for the synchronisation.
    login = DirectoryServerOptions(true, login.hostPort(), false, login.adminDn(), login.adminPassword(),
                                   login.baseDnForUserAuth(), login.attrNameForUserAuth(), false, 3600000,
                                   login.fieldMapping());
    engine->serverPropertyEngine()->setDirectoryServerOptions(login);
    ZureduDovadoConfig config;
    config.m_attachmentsDir = database.filePath(QStringLiteral("attachments"));
    auto *server = new ZureduDovado(config, engine, nullptr);
    auto *processor = new NetworkMessageProcessor(server, server);
    bench_support::finishTurn();

    constexpr int Logins = 100;
    int failed = 0;
    for (auto _ : state) {
        for (int i = 0; i < Logins; ++i) {
            bool answered = false;
            // User i logs in with the password that Slapd::start() gave to entry i; request ids
            // start at 1.
            const client_server_protocol::LoginRequest request(quint32(i + 1), QStringLiteral("user%1").arg(i),
                                                               QStringLiteral("password%1").arg(i),
                                                               ClientType(ClientType::Web), QString(), false);
            RequestHandler *handler = processor->createPreLoginRequestHandler(request);
            // Connected before the handler starts, so the answer cannot be missed. The lambda
            // holds answered by reference, which works because runUntil() keeps this pass of the
            // loop alive until the answer is there. The response belongs to the receiver, which
            // deletes it.
            QObject::connect(handler, &RequestHandler::responseCreated,
                             [&](client_server_protocol::Response *response) {
                                 const auto *answer = static_cast<client_server_protocol::LoginResponse *>(response);
                                 failed += answer->status().value() == LoginResponseStatus::Success ? 0 : 1;
                                 answered = true;
                                 delete response;
                             });
            handler->startAndDeleteLater();
            runUntil([&answered] { return answered; });
        }
        state.PauseTiming();
        // Sessions are removed outside the timed part, so each iteration starts without those of
        // the one before.
        for (UserSession *session : server->userSessionPool()->allUserSessions())
            delete session;
        bench_support::finishTurn();
        state.ResumeTiming();
    }
    if (failed > 0)
        state.SkipWithError("a login failed");
    // The flags multiply by the iterations, divide by the time and invert the result: 3 iterations
    // of 100 logins in 1.5 s are 200 a second, shown as 5 ms each.
    state.counters["per_login"] =
        benchmark::Counter(Logins, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    delete server;
    delete engine;
    bench_support::finishTurn();
}
BENCHMARK(BM_Logins100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

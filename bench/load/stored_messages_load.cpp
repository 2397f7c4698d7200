// The server program on a large stored history: pages, creates and read marks at a fixed request rate.
//
// It reads the rooms with the longest histories from a prepared storage folder's database (test_data_run_bench
// --keep-database), starts the server on that folder (pinned with taskset), logs in a few hundred of those rooms'
// members, each on a TLS connection of its own, and after a short quiet window sends requests at the given rate,
// all sessions together: pages of the session's room (its newest top-level page, a page before a random top-level
// message, or the newest page of a discussion), message creates into the room and read marks (what the session
// received since its last mark, else older messages of the room). For every request the time from sending it to
// its response is taken, per kind (p50, p99, max), together with the server's CPU time and resident set from
// /proc. One table on standard output; --csv appends the figures as one line.
//
//   stored_messages_load --server build/rel/zuredu_dovado/zuredu_dovado_app/zuredu_dovado --storage DIR
//                        [--sessions 300] [--rooms 30] [--rate 500] [--duration 60] [--cpus 4,5] ...
//
// The database is changed by a run (messages and read marks are added): copy it for each run. Every loop is
// bounded: the logins, the sending and the wait for the last answers each have a time limit.

#include "load_report.h"
#include "load_server.h"
#include "server_probe.h"
#include "stored_rooms.h"
#include "stored_worker.h"
#include "tls_bench_clients.h"

#include "load_worker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <openssl/ssl.h>

#include <algorithm>
#include <cstdio>

namespace {

// The settings that stay with main. What the worker threads need is worked out from them into the
// StoredPlan before the threads start, and the two page shares are read straight into the plan.
struct Options
{
    QString server;
    QString storage;
    QString database;
    QString cpus;
    QString userPassword;
    QString csv;
    QString label;
    QString serverLog;
    int sessions = 0;
    int rooms = 0;
    int workers = 0;
    int loginWindow = 0;
    int sample = 0;
    double rate = 0;
    double duration = 0;
    double loginTimeout = 0;
    double pingInterval = 0;
    double idleWindow = 0;
    double drain = 0;
    double warmUp = 0;
};

// Indexed by the number of a StoredRequestKind, as are plan.shares and the arrays of times below.
// The columns of the CSV header follow the same order, so a new or moved kind has to be changed in
// each of these places.
const char *const kKindNames[kStoredRequestKinds] = {"page", "create", "read mark"};

} // namespace

// Reads the rooms, starts the server, logs the sessions in and then steers the workers through
// plan.phase: Idle, Send, Drain, Stop. It returns 2 for unusable options, 1 when there are no
// rooms or the server does not come up, 3 when a login, a connection or an answer was missing or
// refused, and 0 otherwise.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs the server program on a large stored history under pages, creates and read marks."));
    parser.addHelpOption();
    Options o;
    StoredPlan plan;
    LoadOptions flags(&parser);
    // Counts are taken as doubles, the type flags.number fills, and cut down to whole numbers
    // after flags.read().
    double sessions = 0, rooms = 0, workers = 0, loginWindow = 0, sample = 0, pageSize = 0, readMarkIds = 0;
    double shares[kStoredRequestKinds] = {};
    flags.text("server", &o.server, "", "The server program.");
    flags.text("storage", &o.storage, "", "The server's storage folder, with its database (used as it is).");
    flags.text("database", &o.database, "", "The database file (default: the storage folder's).");
    flags.text("cpus", &o.cpus, "4,5", "The CPUs the server runs on (taskset -c); empty: not pinned.");
    flags.text("user-password", &o.userPassword, "", "One password for every user (default: the name without digits).");
    flags.text("csv", &o.csv, "", "A file to which a line of figures is appended.");
    flags.text("label", &o.label, "", "A name for the run in the CSV line.");
    flags.text("server-log", &o.serverLog, "", "Where the server's output goes (default: a temporary file).");
    flags.number("sessions", &sessions, "300", "Sessions to log in, members of the rooms taken.");
    flags.number("rooms", &rooms, "30", "Rooms taken, those with the most messages.");
    flags.number("rate", &o.rate, "500", "Requests per second, all sessions together.");
    flags.number("duration", &o.duration, "60", "Seconds of sending.");
    flags.number("page-share", &shares[0], "1", "Weight of page requests in the mix.");
    flags.number("create-share", &shares[1], "1", "Weight of message creates in the mix.");
    flags.number("read-mark-share", &shares[2], "1", "Weight of read marks in the mix.");
    flags.number("page-size", &pageSize, "50", "Messages asked for per page.");
    // The two page shares split the page requests, and what is left goes to pages before a random
    // top-level message: with 0.3 and 0.2 that is 1 - 0.5, half of them.
    flags.number("latest-page-share", &plan.latestPageShare, "0.3",
                 "Share of the pages that start at the newest message.");
    flags.number("discussion-page-share", &plan.discussionPageShare, "0.2", "Share of the pages of a discussion.");
    flags.number("read-mark-ids", &readMarkIds, "5", "Messages marked as read per request.");
    flags.number("sample", &sample, "2000", "Message ids sampled per room and kind for the requests.");
    flags.number("workers", &workers, "2", "Client threads.");
    flags.number("login-window", &loginWindow, "16", "Logins in flight at once, all threads together.");
    flags.number("login-timeout", &o.loginTimeout, "300", "Seconds a login may take.");
    flags.number("ping-interval", &o.pingInterval, "30", "Seconds between a session's pings.");
    flags.number("idle-window", &o.idleWindow, "3", "Seconds of quiet before sending, to measure the idle cost.");
    flags.number("drain", &o.drain, "15", "Seconds to wait for the last answers after the last request.");
    flags.number("warm-up", &o.warmUp, "10", "Seconds at the start of sending whose answers are counted apart.");
    parser.process(app);
    flags.read();
    // Not clamped like the counts after it, so that zero or a negative number reaches the check
    // below and ends the run.
    o.sessions = int(sessions);
    o.rooms = std::max(1, int(rooms));
    // At least one worker is needed because the login window is divided by this number and the
    // users are dealt out modulo it.
    o.workers = std::clamp(int(workers), 1, 64);
    o.loginWindow = std::max(1, int(loginWindow));
    o.sample = std::max(1, int(sample));
    // A negative weight counts as zero, here and where the shares are set, so it cannot eat into
    // the other kinds.
    const double shareSum = std::max(shares[0], 0.0) + std::max(shares[1], 0.0) + std::max(shares[2], 0.0);
    // Checked before anything is opened or started. The rate, the duration and the share sum are
    // divisors further down, so zero must not get past this point.
    if (o.server.isEmpty() || o.storage.isEmpty() || o.sessions <= 0 || o.rate <= 0 || o.duration <= 0
        || shareSum <= 0) {
        say("--server, --storage, a positive --sessions, --rate, --duration and some share are needed (see --help)");
        return 2;
    }
    // Scales the weights to a sum of 1, because kindOf compares a number from [0, 1) with their
    // running sums. Weights 2, 1, 1 become 0.5, 0.25, 0.25.
    for (int kind = 0; kind < kStoredRequestKinds; ++kind)
        plan.shares[kind] = std::max(shares[kind], 0.0) / shareSum;
    plan.pageSize = std::max(1, int(pageSize));
    plan.readMarkIds = std::max(1, int(readMarkIds));
    if (o.database.isEmpty())
        o.database = QDir(o.storage).filePath(QStringLiteral("zuredu_dovado_database_v9.db"));
    // Each session holds a connection of its own, so this process needs many descriptors at once;
    // the limit is raised before the first is opened.
    raiseDescriptorLimit();

    // ---- The rooms and their members, from the database ------------------------------------------------------
    QElapsedTimer readClock;
    readClock.start();
    QString error;
    // Done before the server starts on the same file: the database object lives inside
    // readStoredRooms and is gone when it returns.
    StoredRoomsChoice choice = readStoredRooms(o.database, o.rooms, o.sample, &error);
    // A readable database without messages ends here too, with an empty reason. Past this check
    // front() and back() of the rooms are valid, which the reports rely on.
    if (choice.rooms.empty()) {
        say("no rooms with messages read from %s: %s", qPrintable(o.database), qPrintable(error));
        return 1;
    }
    // The sessions are taken from the rooms in turn, each user once, so that every room gets its share.
    struct SessionUser
    {
        QString name;
        int roomSlot = -1;
    };
    // Their order decides which worker gets which user, since the list is dealt out round robin
    // below.
    std::vector<SessionUser> users;
    {
        // A user may be a member of several of the rooms but gets one session, for the room that
        // reaches the name first.
        QSet<QString> taken;
        // One position per room, moving forward only. It is not advanced when a name is taken; the
        // next round finds that name in the set and steps over it.
        std::vector<qsizetype> cursors(choice.rooms.size(), 0);
        // Set again by each user added, so a full round without a new one ends the loop even when
        // fewer were found than asked for. With rooms {a, b} and {a, c}, round one takes a and c,
        // round two takes b, and round three takes nobody and stops.
        bool progress = true;
        while (int(users.size()) < o.sessions && progress) {
            progress = false;
            for (size_t slot = 0; slot < choice.rooms.size() && int(users.size()) < o.sessions; ++slot) {
                const QStringList &names = choice.memberNames[slot];
                while (cursors[slot] < names.size() && taken.contains(names.at(cursors[slot])))
                    ++cursors[slot];
                if (cursors[slot] >= names.size())
                    continue;
                taken.insert(names.at(cursors[slot]));
                users.push_back(SessionUser{names.at(cursors[slot]), int(slot)});
                progress = true;
            }
        }
    }
    // Too few members is not an error; from here on users.size() is the session count, not
    // o.sessions.
    if (int(users.size()) < o.sessions)
        say("only %lld members found in the %lld rooms; running with them", qlonglong(users.size()),
            qlonglong(choice.rooms.size()));
    qint64 roomMessages = 0;
    for (const StoredRoom &room : choice.rooms)
        roomMessages += room.messageCount;
    // The rooms come sorted by message count, largest first, so back() is the smallest and front()
    // the largest.
    say("%lld messages stored; %lld rooms taken with %lld of them (%lld to %lld each), %lld sessions; read in %.1f s",
        qlonglong(choice.totalMessages), qlonglong(choice.rooms.size()), qlonglong(roomMessages),
        qlonglong(choice.rooms.back().messageCount), qlonglong(choice.rooms.front().messageCount),
        qlonglong(users.size()), double(readClock.elapsed()) / 1000);
    // The order must be kept, as each session's roomSlot is an index into this list.
    plan.rooms = choice.rooms;

    // ---- The server -----------------------------------------------------------------------------------------
    QTemporaryDir work;
    const QString serverLog = o.serverLog.isEmpty() ? work.filePath(QStringLiteral("server.log")) : o.serverLog;
    const quint16 port = tls_bench::freePort();
    ServerProcess server({o.server, o.storage, o.cpus, serverLog}, port);
    // Started before the process is, so that the figure covers the server's whole way to an open
    // port, including its opening of the stored history.
    QElapsedTimer startClock;
    startClock.start();
    if (!server.start(&error)) {
        say("the server did not start: %s", qPrintable(error));
        return 1;
    }
    const qint64 pid = server.pid();
    const ServerProbe probe(pid);
    if (!server.waitForPort(300000, 50)) {
        say("the server does not listen (log %s)", qPrintable(serverLog));
        server.stop();
        return 1;
    }
    const double listenSeconds = double(startClock.elapsed()) / 1000;
    say("server %lld listening after %.1f s", qlonglong(pid), listenSeconds);
    // Taken before the first login, as the base for judging what the sessions add to the resident
    // set.
    const ServerProbe::Reading started = probe.read();

    SSL_CTX *context = tls_bench::clientContext(true);
    // With partial writes SSL_write may return after a part of the data, and the moving buffer
    // mode lets a retry pass the same bytes from another address, as happens when a send buffer
    // grows. Set before the workers get the context, because an SSL object takes over the modes
    // when it is created.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);

    // ---- Logins ---------------------------------------------------------------------------------------------
    plan.port = port;
    plan.workers = o.workers;
    // The window is split evenly and rounded down: 16 over 2 workers gives 8 each, over 3 workers
    // 5 each. The minimum of 1 means that more workers than the window asks for raise the total.
    plan.loginWindow = std::max(1, o.loginWindow / o.workers);
    plan.loginTimeoutNs = qint64(o.loginTimeout * 1e9);
    plan.pingIntervalNs = qint64(o.pingInterval * 1e9);
    // At 500 requests per second for 60 seconds this is 30000 requests, one every 2,000,000 ns;
    // request 29999 is due 59.998 s after the start.
    plan.requestCount = qint64(o.rate * o.duration);
    plan.periodNs = qint64(1e9 / o.rate);
    // Cut to the duration, so a long warm-up takes in the whole scheduled time instead of reaching
    // past it.
    plan.warmUpNs = qint64(std::clamp(o.warmUp, 0.0, o.duration) * 1e9);
    // Declared after plan and so destroyed before it, which matters because every worker points to
    // the plan.
    std::vector<std::unique_ptr<StoredWorker>> workerList;
    for (int w = 0; w < o.workers; ++w)
        workerList.push_back(std::make_unique<StoredWorker>(w, &plan, context));
    // User i goes to worker i modulo the worker count, so the workers differ by one session at
    // most; 300 users on 2 workers make 150 each.
    for (size_t i = 0; i < users.size(); ++i)
        workerList[i % size_t(o.workers)]->addSession(users[i].name, passwordOf(o.userPassword, users[i].name),
                                                      users[i].roomSlot);
    // Adds up one atomic counter over the workers, chosen by a pointer to member. While the
    // threads run, the counters are read one after another and the total is no snapshot; after
    // join() it is final.
    const auto sum = [&workerList](auto member) {
        qint64 total = 0;
        for (const auto &worker : workerList)
            total += (worker.get()->*member).load(std::memory_order_acquire);
        return total;
    };
    QElapsedTimer loginClock;
    loginClock.start();
    for (const auto &worker : workerList)
        worker->start();
    // Ends when every login is settled, when the server is gone, or 60 s after the login timeout,
    // so a stuck worker cannot hold up the run for ever. With the default of 300 s the limit is
    // 360000 ms.
    while (sum(&StoredWorker::loginsDone) < qint64(users.size()) && server.isRunning()
           && loginClock.elapsed() < qint64(o.loginTimeout * 1000) + 60000)
        QThread::msleep(50);
    const double loginSeconds = double(loginClock.elapsed()) / 1000;
    const ServerProbe::Reading afterLogins = probe.read();
    say("%lld logged in, %lld failed in %.1f s", sum(&StoredWorker::loggedIn), sum(&StoredWorker::loginFailed),
        loginSeconds);

    // ---- The idle window, then the requests -----------------------------------------------------------------
    plan.phase.store(StoredPhase::Idle, std::memory_order_release);
    const ServerProbe::Reading idleStart = probe.read();
    QThread::msleep(ulong(o.idleWindow * 1000));
    const ServerProbe::Reading idleEnd = probe.read();
    // The log already holds the start and the logins; the size is noted so that only its growth
    // from here on is counted.
    const qint64 logBytesBefore = QFileInfo(serverLog).size();

    // Must be written before the phase is stored: the release store and the acquire load in
    // beginTurn make it visible to a worker that sees Send. The 100 ms ahead give the threads time
    // to notice the phase before request 0 is due.
    plan.sendStartNs = loadNowNs() + 100'000'000;
    const ServerProbe::Reading sendStart = probe.read();
    plan.phase.store(StoredPhase::Send, std::memory_order_release);
    QElapsedTimer sendClock;
    sendClock.start();
    // A peak of samples, one about every 200 ms and then every 50 ms in the drain; a shorter spike
    // between two of them does not show.
    qint64 peakRss = sendStart.rssBytes;
    // The extra 100 ms match the lead of sendStartNs, so the last scheduled request still falls
    // into the Send phase.
    const qint64 sendLimitMs = qint64(o.duration * 1000) + 100;
    qint64 lastReport = 0;
    while (sendClock.elapsed() < sendLimitMs && server.isRunning()) {
        QThread::msleep(200);
        peakRss = std::max(peakRss, probe.read().rssBytes);
        // The loop turns in steps of about 200 ms, so the lines come roughly, not exactly, every
        // ten seconds.
        if (sendClock.elapsed() - lastReport >= 10000) {
            lastReport = sendClock.elapsed();
            say("[%5.0f s] sent %lld, answered %lld, lost %lld", double(lastReport) / 1000, sum(&StoredWorker::sent),
                sum(&StoredWorker::answered), sum(&StoredWorker::lost));
        }
    }
    // Workers stop sending now, even if they are behind the schedule, and go on receiving. What
    // was still due appears as not sent in the table.
    plan.phase.store(StoredPhase::Drain, std::memory_order_release);
    const QDeadlineTimer drainDeadline(qint64(o.drain * 1000));
    // A page refused by a ServerErrorEvent is not counted as answered, so one such page keeps this
    // loop going until the drain limit.
    while (!drainDeadline.hasExpired() && server.isRunning()
           && sum(&StoredWorker::answered) < sum(&StoredWorker::sent)) {
        QThread::msleep(50);
        peakRss = std::max(peakRss, probe.read().rssBytes);
    }
    // Covers sending and drain together, as do the CPU, waiting and log figures between the same
    // points, so they can be divided by it.
    const double sendSeconds = double(sendClock.elapsed()) / 1000;
    const ServerProbe::Reading sendEnd = probe.read();
    const qint64 logBytes = QFileInfo(serverLog).size() - logBytesBefore;
    // beginTurn returns false on this phase, which ends the worker's loop. The join has to come
    // before the figures are gathered, because the vectors of times are not guarded by a lock.
    plan.phase.store(StoredPhase::Stop, std::memory_order_release);
    for (const auto &worker : workerList)
        worker->join();
    // Asked before stop(), after which the answer would say nothing about how the server came
    // through the load.
    const bool serverAlive = server.isRunning();
    server.stop();

    // ---- Figures --------------------------------------------------------------------------------------------
    std::vector<quint32> micros[kStoredRequestKinds];
    std::vector<quint32> warmUpMicros[kStoredRequestKinds];
    // Indexed by the second of sending in which the request went out, with the warm-up included,
    // unlike micros.
    std::vector<std::vector<quint32>> microsBySecond;
    qint64 sentByKind[kStoredRequestKinds] = {};
    qint64 pageMessages = 0, emptyPages = 0;
    for (const auto &worker : workerList) {
        for (int kind = 0; kind < kStoredRequestKinds; ++kind) {
            const auto &values = worker->responseMicros(StoredRequestKind(kind));
            micros[kind].insert(micros[kind].end(), values.begin(), values.end());
            const auto &warm = worker->warmUpMicros(StoredRequestKind(kind));
            warmUpMicros[kind].insert(warmUpMicros[kind].end(), warm.begin(), warm.end());
            sentByKind[kind] += worker->sentOfKind(StoredRequestKind(kind));
        }
        const auto &bySecond = worker->microsBySecond();
        // A worker's list reaches only to the last second from which it has an answer, so the
        // lengths can differ and the longest one counts.
        if (microsBySecond.size() < bySecond.size())
            microsBySecond.resize(bySecond.size());
        for (size_t second = 0; second < bySecond.size(); ++second)
            microsBySecond[second].insert(microsBySecond[second].end(), bySecond[second].begin(), bySecond[second].end());
        pageMessages += worker->pageMessages();
        emptyPages += worker->emptyPages();
    }
    const qint64 sent = sum(&StoredWorker::sent);
    const qint64 answered = sum(&StoredWorker::answered);
    // Keeps the division below defined when --idle-window is 0.
    const double idleSeconds = std::max(o.idleWindow, 1e-3);
    // CPU seconds per second of time: 0.03 s used in a window of 3 s is 0.01, printed as 1.0 % of
    // one core.
    const double idleMainRate = (idleEnd.mainThreadCpuSeconds - idleStart.mainThreadCpuSeconds) / idleSeconds;
    const double idleTotalRate = (idleEnd.totalCpuSeconds - idleStart.totalCpuSeconds) / idleSeconds;
    const double sendMain = sendEnd.mainThreadCpuSeconds - sendStart.mainThreadCpuSeconds;
    const double sendTotal = sendEnd.totalCpuSeconds - sendStart.totalCpuSeconds;
    // Turns CPU seconds into milliseconds per answer: 6 s for 30000 answers is 6 * 1000 / 30000 =
    // 0.2 ms. Without answers the factor is 0.
    const double perRequest = answered > 0 ? 1000.0 / double(answered) : 0;
    const double waitSeconds = ServerProbe::waitSecondsBetween(sendStart, sendEnd);
    const double mib = 1024.0 * 1024.0;

    std::printf("stored messages load: %lld stored messages, %lld sessions in %lld rooms (%lld to %lld messages "
                "each), %g requests/s for %g s, %d client threads, server on CPUs %s\n",
                qlonglong(choice.totalMessages), qlonglong(users.size()), qlonglong(choice.rooms.size()),
                qlonglong(choice.rooms.back().messageCount), qlonglong(choice.rooms.front().messageCount), o.rate,
                o.duration, o.workers, o.cpus.isEmpty() ? "any" : qPrintable(o.cpus));
    std::printf("  %-38s %s\n", "figure", "value");
    std::printf("  %-38s %.1f s\n", "server listening after", listenSeconds);
    std::printf("  %-38s %lld ok, %lld failed in %.1f s\n", "logins", sum(&StoredWorker::loggedIn),
                sum(&StoredWorker::loginFailed), loginSeconds);
    std::printf("  %-38s %lld%s\n", "connections lost", sum(&StoredWorker::lost),
                serverAlive ? "" : " (the server ended)");
    // The rate is taken over the planned duration and not over sendSeconds, so a long drain does
    // not lower it. Not sent is the plan less what went out, whether a session was not ready or
    // time ran out.
    std::printf("  %-38s %lld sent (%.0f/s), %lld answered, %lld refused, %lld not sent\n", "requests", sent,
                double(sent) / o.duration, answered, sum(&StoredWorker::refused),
                plan.requestCount - sent);
    std::printf("  %-38s the first %g s of sending (answers counted apart)\n", "warm-up", double(plan.warmUpNs) / 1e9);
    for (int kind = 0; kind < kStoredRequestKinds && plan.warmUpNs > 0; ++kind) {
        std::printf("  %-38s %lld answered; p50 %.2f / p99 %.2f / max %.2f ms\n",
                    qPrintable(QStringLiteral("%1 response in the warm-up").arg(QLatin1String(kKindNames[kind]))),
                    qlonglong(warmUpMicros[kind].size()), percentile(warmUpMicros[kind], 0.50),
                    percentile(warmUpMicros[kind], 0.99), maxOf(warmUpMicros[kind]));
    }
    for (int kind = 0; kind < kStoredRequestKinds; ++kind) {
        const double p99 = percentile(micros[kind], 0.99);
        // Sent covers the whole run, while answered and the times leave out requests sent in the
        // warm-up. The two therefore differ in a good run too: at 500 requests per second a
        // warm-up of 10 s accounts for about 5000 over the three kinds.
        std::printf("  %-38s %lld sent, %lld answered; p50 %.2f / p99 %.2f / max %.2f ms%s\n",
                    qPrintable(QStringLiteral("%1 response").arg(QLatin1String(kKindNames[kind]))),
                    sentByKind[kind], qlonglong(micros[kind].size()), percentile(micros[kind], 0.50), p99,
                    maxOf(micros[kind]), micros[kind].empty() ? "" : (p99 <= 20.0 ? " (p99 <= 20 ms)" : " (p99 > 20 ms)"));
    }
    {
        QStringList windows;
        // Groups the seconds by ten and takes one p99 per group over all kinds, which shows
        // whether the times drift during the run. The last group may be shorter: 65 seconds give
        // seven, the last with five.
        for (size_t first = 0; first < microsBySecond.size(); first += 10) {
            std::vector<quint32> window;
            for (size_t second = first; second < std::min(first + 10, microsBySecond.size()); ++second)
                window.insert(window.end(), microsBySecond[second].begin(), microsBySecond[second].end());
            windows.append(QString::number(percentile(window, 0.99), 'f', 1));
        }
        std::printf("  %-38s %s ms\n", "p99 of all kinds per 10 s of sending", qPrintable(windows.join(QLatin1String(" / "))));
    }
    // The workers count page messages during the warm-up as well, so its answers belong in the
    // divisor.
    const qint64 pagesAnswered = qint64(micros[0].size() + warmUpMicros[0].size());
    std::printf("  %-38s %.1f messages per page, %lld empty\n", "pages",
                pagesAnswered == 0 ? 0.0 : double(pageMessages) / double(pagesAnswered), emptyPages);
    std::printf("  %-38s %lld\n", "server error events", sum(&StoredWorker::serverErrors));
    std::printf("  %-38s %lld\n", "frames received by the clients", sum(&StoredWorker::eventsReceived));
    std::printf("  %-38s %.1f %% main thread, %.1f %% all threads (of one core)\n", "server CPU idle (baseline)",
                idleMainRate * 100, idleTotalRate * 100);
    // 100 % is one core, so the figure for all threads can go above it.
    std::printf("  %-38s %.2f s main (%.1f %%), %.2f s all (%.1f %%) over %.1f s\n", "server CPU while sending",
                sendMain, sendMain / sendSeconds * 100, sendTotal, sendTotal / sendSeconds * 100, sendSeconds);
    std::printf("  %-38s %.3f ms main thread, %.3f ms all threads\n", "server CPU per answered request",
                sendMain * perRequest, sendTotal * perRequest);
    std::printf("  %-38s %.2f s (%.1f %% of the time)\n", "server threads waiting for a CPU", waitSeconds,
                waitSeconds / sendSeconds * 100);
    std::printf("  %-38s %.1f / %.1f / %.1f / %.1f MiB\n", "server RSS start / logged in / peak / end",
                double(started.rssBytes) / mib, double(afterLogins.rssBytes) / mib, double(peakRss) / mib,
                double(sendEnd.rssBytes) / mib);
    std::printf("  %-38s %.0f bytes per minute\n", "server log while sending", double(logBytes) * 60.0 / sendSeconds);

    if (!o.csv.isEmpty()) {
        QFile file(o.csv);
        // Has to be asked before the file is opened, since opening for appending creates it. It
        // keeps the header to the first line when several runs share a file.
        const bool fresh = !file.exists() || file.size() == 0;
        if (file.open(QIODevice::Append | QIODevice::Text)) {
            if (fresh)
                file.write("date,label,stored_messages,sessions,rooms,rate,duration_s,sent,answered,refused,"
                           "page_p50_ms,page_p99_ms,page_max_ms,create_p50_ms,create_p99_ms,create_max_ms,"
                           "read_mark_p50_ms,read_mark_p99_ms,read_mark_max_ms,main_cpu_s,total_cpu_s,send_s,"
                           "cpu_wait_s,rss_peak_mib,lost\n");
            // The fields must follow the header: ten here, three for each of the three kinds, then
            // six, 25 in all.
            QStringList fields{QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                               o.label,
                               QString::number(choice.totalMessages),
                               QString::number(users.size()),
                               QString::number(choice.rooms.size()),
                               QString::number(o.rate),
                               QString::number(o.duration),
                               QString::number(sent),
                               QString::number(answered),
                               QString::number(sum(&StoredWorker::refused))};
            // These times leave out the warm-up, as in the main lines of the table.
            for (int kind = 0; kind < kStoredRequestKinds; ++kind) {
                fields << QString::number(percentile(micros[kind], 0.50), 'f', 2)
                       << QString::number(percentile(micros[kind], 0.99), 'f', 2)
                       << QString::number(maxOf(micros[kind]), 'f', 2);
            }
            fields << QString::number(sendMain, 'f', 2) << QString::number(sendTotal, 'f', 2)
                   << QString::number(sendSeconds, 'f', 1) << QString::number(waitSeconds, 'f', 2)
                   << QString::number(double(peakRss) / mib, 'f', 1) << QString::number(sum(&StoredWorker::lost));
            file.write(fields.join(QLatin1Char(',')).toUtf8() + '\n');
        }
    }
    // The workers have been joined, so no thread uses the context any more; an SSL object still
    // held by a session keeps its own reference.
    SSL_CTX_free(context);
    // A figure from a run with losses is not comparable, so a script can tell such a run by the
    // exit code 3 although the table was printed.
    const bool complete = sum(&StoredWorker::loginFailed) == 0 && sum(&StoredWorker::lost) == 0 && answered == sent
        && sum(&StoredWorker::refused) == 0;
    return complete ? 0 : 3;
}

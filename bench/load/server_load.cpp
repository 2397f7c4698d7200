// The load tool: the real server program under many clients on 127.0.0.1, as its operators would run it.
//
// It starts the server on a prepared storage folder (pinned to the given CPUs with taskset), logs the
// administrator in and reads the users, then runs one scenario:
//
// - messages (the default): puts the users into public rooms of a given size, logs every user in on a TLS
//   connection of its own (the clients are spread over a few threads, each with one epoll set) and, after a quiet
//   window that measures the idle cost, sends messages at a given rate, each from a member into its room, and sets
//   read marks for what the sessions received. For every message and every member but its author, the time from
//   the create request to the arrival of the event is taken.
// - login-storm: password logins on new connections (TLS, handshake, login) at a given rate, by default all of
//   them within 60 s, each kept connected once in.
// - restart: phone sessions (each with a push token of its own, which the server keeps across a restart) log in,
//   the server is stopped with SIGTERM as an operator stops it and started again on the same storage; the figures
//   are the times from the start until a password login is accepted and until every session has rejoined its
//   session id on a new connection, as the phones do when they come back.
// - relation-storm: the administrator adds every user to one new room, a window of requests in flight, then
//   deletes the room.
//
// In every scenario a probe connection pings the server every 20 ms and takes the round trips, which show how long
// the server's main thread keeps a request waiting; the server's CPU time (main thread and all threads) and
// resident set are read from /proc around the phases. One summary table on standard output, and with --csv a line
// of figures appended to a file.
//
// The users are those of a test-data database (test_data_run_bench --keep-database), whose generated accounts
// have their character's name as password: the user name without its trailing digits. --user-password gives one
// password for all instead.
//
//   server_load --server build/rel/zuredu_dovado/zuredu_dovado_app/zuredu_dovado --storage DIR
//               [--scenario messages] [--sessions 10000] [--room-size 50] [--rate 1000] [--duration 60] ...
//
// Every loop is bounded: the logins, the sending, the wait for the last deliveries and every request have a time
// limit.

#include "admin_client.h"
#include "load_report.h"
#include "load_server.h"
#include "load_worker.h"
#include "server_probe.h"
#include "tls_bench_clients.h"

#include "add_user_to_public_room_request.h"
#include "client_type.h"
#include "create_public_room_request.h"
#include "create_public_room_response.h"
#include "delete_room_request.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <openssl/ssl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/prctl.h>
#include <sys/resource.h>

using namespace client_server_protocol;

namespace {

// The command line in its final form. The flag parser fills only texts and doubles, so main first
// reads the whole-number fields into doubles and then converts and clamps them; the scenarios rely
// on those limits, for instance when they divide by roomSize and workers.
struct Options
{
    QString scenario;
    QString server;
    QString storage;
    QString cpus;
    QString adminName;
    QString adminPassword;
    QString userPassword;
    QString csv;
    QString label;
    QString serverLog;
    int sessions = 0;
    int roomSize = 0;
    double rate = 0;
    double duration = 0;
    // The total to send. With --messages left at 0 it is rate times duration: 1000/s for 60 s
    // gives 60000.
    qint64 messages = 0;
    int workers = 0;
    int sourceAddresses = 1;
    // 0 stands for "use the login window", which runRestart resolves.
    int resumeWindow = 0;
    int loginWindow = 0;
    // 0 means no fixed rate was asked for: the login storm then derives one from the number of
    // users, and the restart scenario leaves the pace to loginWindow.
    double loginRate = 0;
    double loginTimeout = 0;
    double readMarkInterval = 0;
    double pingInterval = 0;
    double idleWindow = 0;
    double drain = 0;
    int adminWindow = 0;
    int probeIntervalMs = 0;
};

constexpr double kMiB = 1024.0 * 1024.0;

// Prints one line of the table, with the figure's name padded to 38 columns. The arguments go to
// printf as they are, so each must have exactly the type its conversion names: %lld needs a 64-bit
// value even where the number is small.
void row(const char *figure, const char *format, auto... args)
{
    std::printf("  %-38s ", figure);
    std::printf(format, args...);
    std::printf("\n");
}

// Both times are nanoseconds from the same clock (loadNowNs); 1,500,000,000 ns apart gives 1.5.
double seconds(qint64 fromNs, qint64 toNs)
{
    return double(toNs - fromNs) / 1e9;
}

// Used for the first start and again by the restart scenario on the same ServerProcess, so both
// report a failed start in the same way.
bool startServer(ServerProcess &server)
{
    QString error;
    if (server.start(&error))
        return true;
    say("the server did not start: %s", qPrintable(error));
    return false;
}

// Waits until the server listens and the administrator's login is accepted; false (with the reason said) when
// that did not happen within timeoutMs.
bool logAdminIn(const ServerProcess &server, AdminClient &admin, SSL_CTX *context, const Options &options,
                int timeoutMs)
{
    QString error;
    if (server.logAdminIn(admin, context, options.adminName, options.adminPassword, timeoutMs, &error))
        return true;
    say("the administrator could not log in: %s (server log %s)", qPrintable(error), qPrintable(server.logPath()));
    return false;
}

// Workers for the users, dealt in turn (user i to worker i % workers); roomSlotOf gives each user's room slot.
std::vector<std::unique_ptr<LoadWorker>> makeWorkers(const Options &options, LoadPlan *plan, SSL_CTX *context,
                                                     const QList<LoadUser> &users,
                                                     const std::function<int(qsizetype)> &roomSlotOf,
                                                     const QList<QByteArray> &userSessionIds = {})
{
    std::vector<std::unique_ptr<LoadWorker>> workers;
    // Set here so that each scenario that builds workers gets it. The plan is shared with the
    // workers by pointer and must outlive them, which is why the callers declare it before the
    // list of workers.
    plan->sourceAddresses = options.sourceAddresses;
    for (int w = 0; w < options.workers; ++w)
        workers.push_back(std::make_unique<LoadWorker>(w, plan, context));
    // With 4 workers, worker 0 gets users 0, 4, 8 and so on. Neighbouring users, and so the
    // members of one room, end up on different threads; figures for one message therefore have to
    // be merged over the workers afterwards. Without a list of session ids, value(i) gives an
    // empty one.
    for (qsizetype i = 0; i < users.size(); ++i) {
        workers[size_t(i % options.workers)]->addSession(users.at(i).name,
                                                         passwordOf(options.userPassword, users.at(i).name),
                                                         roomSlotOf(i), userSessionIds.value(i));
    }
    return workers;
}

// Adds up one counter over the workers. While they run this is no snapshot, as each counter is
// read at a slightly different moment; callers use it for progress and as a condition to wait on.
qint64 sumOf(const std::vector<std::unique_ptr<LoadWorker>> &workers, std::atomic<int> LoadWorker::*member)
{
    qint64 total = 0;
    for (const auto &worker : workers)
        total += (worker.get()->*member).load(std::memory_order_acquire);
    return total;
}

// The same for the 64-bit counters: a pointer to an atomic<qint64> member is a type of its own, so
// the compiler picks the overload by the member that is passed.
qint64 sumOf(const std::vector<std::unique_ptr<LoadWorker>> &workers, std::atomic<qint64> LoadWorker::*member)
{
    qint64 total = 0;
    for (const auto &worker : workers)
        total += (worker.get()->*member).load(std::memory_order_acquire);
    return total;
}

// Starts the workers and waits until every session's login has ended (or the time limit passed, or the server
// ended), saying the progress every ten seconds. Returns the seconds it took.
double runLogins(const std::vector<std::unique_ptr<LoadWorker>> &workers, qint64 count, const ServerProcess &server,
                 const Options &options, const char *what)
{
    QElapsedTimer clock;
    clock.start();
    // The threads read the plan from here on, so the fields that pace the logins must be set
    // before this call.
    for (const auto &worker : workers)
        worker->start();
    qint64 lastReport = 0;
    // The limit is the login timeout plus a minute, so that a login which starts late can still
    // run into its own timeout and be counted: with the default 300 s the wait ends after 360 s at
    // the latest. If it ends early, loginsDone is below count and the callers see that in their
    // sums.
    while (sumOf(workers, &LoadWorker::loginsDone) < count && server.isRunning()
           && clock.elapsed() < qint64(options.loginTimeout * 1000) + 60000) {
        // The step of the wait is also the precision of the result, which can be about 5 ms longer
        // than the logins took.
        QThread::msleep(5);
        if (clock.elapsed() - lastReport >= 10000) {
            lastReport = clock.elapsed();
            say("[%5.0f s] %s %lld, failed %lld", double(lastReport) / 1000, what,
                sumOf(workers, &LoadWorker::loggedIn), sumOf(workers, &LoadWorker::loginFailed));
        }
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

// Copies the login times of all workers into one list, from which the percentiles are taken. The
// lists are plain vectors filled by the worker threads, so this is called after stopWorkers.
std::vector<quint32> loginMicrosOf(const std::vector<std::unique_ptr<LoadWorker>> &workers)
{
    std::vector<quint32> micros;
    for (const auto &worker : workers)
        micros.insert(micros.end(), worker->loginMicros().begin(), worker->loginMicros().end());
    return micros;
}

// Ends the threads and waits for them. The per-worker lists (latencies, deliveries, session ids)
// are no atomics; after the join they can be read from this thread without a lock. The probe
// figures of a phase are taken before this, so the stopping itself is not part of them.
void stopWorkers(LoadPlan *plan, const std::vector<std::unique_ptr<LoadWorker>> &workers)
{
    plan->phase.store(LoadPhase::Stop, std::memory_order_release);
    for (const auto &worker : workers)
        worker->join();
}

// Prints one phase of the ping probe; a ping that took over 50 ms counts as a stall.
void printProbe(const char *figure, const LoopLatencyProbe::Figures &figures)
{
    row(figure, "%.2f / %.2f / %.1f ms, %d over 50 ms (%d pings)", figures.p50Ms, figures.p99Ms, figures.maxMs,
        figures.stalls, figures.samples);
}

// The readings are running totals of the server process, so the cost of a phase is the difference
// of two of them. Both must come from the same process: after a restart the totals begin again at
// zero. The caller passes the wall time that lies between the two readings.
void printCpu(const char *figure, const ServerProbe::Reading &from, const ServerProbe::Reading &to, double wallSeconds)
{
    const double waiting = ServerProbe::waitSecondsBetween(from, to);
    row(figure, "%.2f s main thread, %.2f s all threads over %.1f s; %.1f s waiting for a CPU",
        to.mainThreadCpuSeconds - from.mainThreadCpuSeconds, to.totalCpuSeconds - from.totalCpuSeconds, wallSeconds,
        waiting);
}

// One line of name=value figures, with a header line when the file is new.
void appendCsv(const QString &path, const QList<std::pair<QString, QString>> &fields)
{
    // Without --csv the table on standard output is the only result.
    if (path.isEmpty())
        return;
    QFile file(path);
    // Asked before the file is opened, because opening for append creates a missing file. An
    // existing but empty file gets a header too.
    const bool fresh = !file.exists() || file.size() == 0;
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    QStringList names, values;
    for (const auto &[name, value] : fields) {
        names.append(name);
        values.append(value);
    }
    // The header is written once, from the fields of the first run. The scenarios have different
    // fields, so a file keeps its columns in line only when the runs in it are of one scenario.
    if (fresh)
        file.write(names.join(QLatin1Char(',')).toUtf8() + '\n');
    file.write(values.join(QLatin1Char(',')).toUtf8() + '\n');
}

// Fixed-point text for the CSV: 12.3456 becomes "12.35", or "12.3" with one decimal.
QString number(double value, int decimals = 2)
{
    return QString::number(value, 'f', decimals);
}

// The prefix keeps the columns of several phases apart: "add" and "delete" in the relation storm
// give add_rtt_p50_ms and delete_rtt_p50_ms in the same line.
QList<std::pair<QString, QString>> probeCsv(const QString &prefix, const LoopLatencyProbe::Figures &figures)
{
    return {{prefix + QStringLiteral("_rtt_p50_ms"), number(figures.p50Ms)},
            {prefix + QStringLiteral("_rtt_p99_ms"), number(figures.p99Ms)},
            {prefix + QStringLiteral("_rtt_max_ms"), number(figures.maxMs, 1)},
            {prefix + QStringLiteral("_stalls"), QString::number(figures.stalls)}};
}

// What every scenario starts from: the server running, the administrator logged in, the users read and the
// probe pinging.
struct Rig
{
    // The references point to objects in main, which live until the scenario has returned.
    const Options &options;
    quint16 port;
    SSL_CTX *context;
    // The restart scenario stops and starts this same object. Its pid changes then, so a
    // ServerProbe made from the earlier pid is of no use afterwards.
    ServerProcess &server;
    // Scenarios close this connection when they need the administrator no longer, and main closes
    // it once more at the end.
    AdminClient &admin;
    // The ping probe on its own connection, reached as rig.probe. The local variable named probe
    // in the scenarios is another thing, a ServerProbe that reads the process figures.
    LoopLatencyProbe &probe;
    // Can be fewer than --sessions asked for, so the scenarios count with users.size() and not
    // with the option.
    QList<LoadUser> users;
    // Taken after the administrator's login and before the users are read; the memory per session
    // is measured from here.
    ServerProbe::Reading started;
};

// ---- messages ---------------------------------------------------------------------------------------------------

int runMessages(Rig &rig)
{
    // Runs set-up, logins, idle window, sending and drain in that order, and takes a process
    // reading and a time at each boundary, from which the figures are computed at the end. Returns
    // 0 for a complete run, 3 when logins, connections, messages or deliveries are missing, and 1
    // when a room could not be created.
    const Options &o = rig.options;
    const QList<LoadUser> &users = rig.users;
    AdminClient &admin = rig.admin;
    const ServerProbe probe(rig.server.pid());
    // Rounded up, so that a remainder gets a smaller last room: 10000 users in rooms of 50 make
    // 200 rooms, 10020 users make 201, the last with 20 members.
    const int roomCount = int((users.size() + o.roomSize - 1) / o.roomSize);
    LoadPlan plan;
    plan.port = rig.port;
    plan.workers = o.workers;
    // The window is given for all threads together and is divided among them: 64 over 4 workers is
    // 16 each. The minimum of 1 keeps every worker able to log in when there are more workers than
    // logins in the window.
    plan.loginWindow = std::max(1, o.loginWindow / o.workers);
    plan.loginTimeoutNs = qint64(o.loginTimeout * 1e9);
    plan.pingIntervalNs = qint64(o.pingInterval * 1e9);
    plan.readMarkIntervalNs = qint64(o.readMarkInterval * 1e9);
    plan.messageCount = o.messages;
    // The time between two messages over all rooms and workers: 1000/s gives 1,000,000 ns. main
    // has refused a rate of zero or less for this scenario.
    plan.messagePeriodNs = qint64(1e9 / o.rate);

    QElapsedTimer setUpClock;
    setUpClock.start();
    // The storage is used as it is and may hold the rooms of earlier runs; the UTC time in the
    // name tells the rooms of the runs apart.
    const QString runName = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    plan.roomIds.assign(size_t(roomCount), -1);
    for (int room = 0; room < roomCount; ++room) {
        // The rooms are created one after the other, each waiting for its answer. The cast gives
        // null both for no answer and for a response of another type, and either ends the run,
        // since every later step needs the room ids.
        const auto answer = std::dynamic_pointer_cast<CreatePublicRoomResponse>(admin.call(
            CreatePublicRoomRequest(admin.nextRequestId(), QStringLiteral("load %1 %2").arg(runName).arg(room))));
        if (!answer || answer->error().errorCode() != 0) {
            say("room %d could not be created", room);
            return 1;
        }
        plan.roomIds[size_t(room)] = answer->createdRoomId();
    }
    // Counts missing answers as well as those with an error code.
    int refusedMembers = 0;
    // The first function builds request i when there is space among the adminWindow requests in
    // flight, the second takes the answer to request i.
    const bool added = admin.pipeline(
        int(users.size()), o.adminWindow,
        [&](int i) {
            // Users fill the rooms in order: with rooms of 50, user 120 goes to room 2. The slot
            // function given to makeWorkers below uses the same division, and the two must stay
            // equal, or sessions would count for rooms they are no members of.
            return std::make_unique<AddUserToPublicRoomRequest>(admin.nextRequestId(), users.at(i).id,
                                                                plan.roomIds[size_t(i / o.roomSize)]);
        },
        [&](int, const Response *answer) { refusedMembers += !answer || answer->error().errorCode() != 0; });
    // Not a reason to stop: the run goes on, and this line warns that the rooms are smaller than
    // planned.
    if (!added || refusedMembers > 0)
        say("%d members could not be added", refusedMembers);
    say("%d rooms of up to %d members set up in %.1f s", roomCount, o.roomSize, double(setUpClock.elapsed()) / 1000);
    admin.close();

    // ---- Logins -------------------------------------------------------------------------------------------------
    const auto workerList =
        makeWorkers(o, &plan, rig.context, users, [&o](qsizetype i) { return int(i / o.roomSize); });
    // A generic lambda, so that it takes members of both counter types and lets the call choose
    // the fitting sumOf.
    const auto sum = [&workerList](auto member) { return sumOf(workerList, member); };
    // Readings and times are taken in pairs around each phase: the reading for the CPU and memory
    // figures, the time to select the probe's pings.
    const ServerProbe::Reading beforeLogins = probe.read();
    const qint64 loginStartNs = loadNowNs();
    const double loginSeconds = runLogins(workerList, users.size(), rig.server, o, "logged in");
    const qint64 loginEndNs = loadNowNs();
    const ServerProbe::Reading afterLogins = probe.read();
    // One count for each room of the members that are logged in. The workers share the plan, so
    // this is filled before the release store of the phase below: a worker that sees the new phase
    // through an acquire load sees these counts too.
    plan.roomSessions.assign(size_t(roomCount), 0);
    // The workers are still running, so their slot lists are read only once every login has ended.
    // If the wait ran out before that, the counts stay zero. A room of 50 in which one login
    // failed counts 49.
    if (sum(&LoadWorker::loginsDone) == users.size()) {
        for (const auto &worker : workerList) {
            for (const int slot : worker->loggedInRoomSlots())
                ++plan.roomSessions[size_t(slot)];
        }
    }

    // ---- The idle window, then the messages ---------------------------------------------------------------------
    plan.phase.store(LoadPhase::Idle, std::memory_order_release);
    const ServerProbe::Reading idleStart = probe.read();
    const qint64 idleStartNs = loadNowNs();
    // Nothing is sent on purpose in this time; what the server uses now, for pings and its own
    // timers, is the baseline that is later subtracted from the cost of the messages.
    QThread::msleep(ulong(o.idleWindow * 1000));
    const qint64 idleEndNs = loadNowNs();
    const ServerProbe::Reading idleEnd = probe.read();
    // The log's size before sending; only its growth is reported, since the file already holds the
    // output of the start and the logins.
    const qint64 logBytesBefore = QFileInfo(rig.server.logPath()).size();

    // The first message is due 100 ms from now, which gives the workers time to notice the phase
    // change, so that they do not begin behind schedule. It is set before the phase is stored, as
    // the release store is what makes it visible to them.
    plan.sendStartNs = loadNowNs() + 100'000'000;
    const ServerProbe::Reading sendStart = probe.read();
    plan.phase.store(LoadPhase::Send, std::memory_order_release);
    QElapsedTimer sendClock;
    sendClock.start();
    // The peak is the largest of the samples taken below, about every 200 ms while sending and
    // every 50 ms in the drain, so a shorter rise can be missed.
    qint64 peakRss = sendStart.rssBytes;
    // The time the schedule needs plus the 100 ms before the first message: 60000 messages at
    // 1000/s give 60100 ms.
    const qint64 sendLimitMs = qint64(double(o.messages) / o.rate * 1000) + 100;
    qint64 lastReport = 0;
    // The tenths of a second of the sending in which the server's checkpoint thread wrote to the database file.
    QSet<int> checkpointTenths;
    // A running count, of which only the increase matters. A negative value means there is no such
    // figure, and the checkpoint row is then left out of the table.
    qint64 checkpointWrites = probe.checkpointWrites();
    qint64 lastSampleNs = loadNowNs();
    // When the count has risen since the last sample, the write happened somewhere between the
    // two, so every tenth of a second that this interval touches is marked: samples at 1.23 s and
    // 1.31 s mark the tenths 12 and 13. The lower bound of 0 keeps the time before the first
    // message out of the negative tenths.
    const auto sampleCheckpoints = [&] {
        const qint64 nowNs = loadNowNs();
        const qint64 writes = probe.checkpointWrites();
        if (writes > checkpointWrites) {
            for (qint64 tenth = std::max<qint64>(0, (lastSampleNs - plan.sendStartNs) / 100'000'000);
                 tenth <= (nowNs - plan.sendStartNs) / 100'000'000; ++tenth)
                checkpointTenths.insert(int(tenth));
        }
        checkpointWrites = writes;
        lastSampleNs = nowNs;
    };
    while (sendClock.elapsed() < sendLimitMs && rig.server.isRunning()) {
        // Four samples of the checkpoint thread to each reading of the rest.
        for (int i = 0; i < 4; ++i) {
            // Sampling every 50 ms, half a tenth, keeps the marked intervals short. One round of
            // the outer loop takes about 200 ms, and the sending phase can run over its limit by
            // as much.
            QThread::msleep(50);
            sampleCheckpoints();
        }
        peakRss = std::max(peakRss, probe.read().rssBytes);
        if (sendClock.elapsed() - lastReport >= 10000) {
            lastReport = sendClock.elapsed();
            say("[%5.0f s] sent %lld, delivered %lld of %lld, lost %lld", double(lastReport) / 1000,
                sum(&LoadWorker::sent), sum(&LoadWorker::delivered), sum(&LoadWorker::expectedDeliveries),
                sum(&LoadWorker::lost));
        }
    }
    // The workers are told that the sending time is over, while this thread goes on to wait for
    // what is still under way.
    plan.phase.store(LoadPhase::Drain, std::memory_order_release);
    const QDeadlineTimer drainDeadline(qint64(o.drain * 1000));
    // The drain ends early once three things hold: every message was sent or given up as unsent,
    // every expected delivery has arrived, and every sent request was answered with a room message
    // or a refusal. Lost connections can keep these from ever coming true, and then the deadline
    // ends the wait.
    while (!drainDeadline.hasExpired() && rig.server.isRunning()
           && (sum(&LoadWorker::sent) + sum(&LoadWorker::unsent) < o.messages
               || sum(&LoadWorker::delivered) < sum(&LoadWorker::expectedDeliveries)
               || sum(&LoadWorker::created) + sum(&LoadWorker::createRefused) < sum(&LoadWorker::sent))) {
        QThread::msleep(50);
        sampleCheckpoints();
        peakRss = std::max(peakRss, probe.read().rssBytes);
    }
    // The clock has run since the start of the sending, so this includes the drain. The process
    // readings and the log growth span the same time, and all rates below are divided by it.
    const double sendSeconds = double(sendClock.elapsed()) / 1000;
    const qint64 sendEndNs = loadNowNs();
    const ServerProbe::Reading sendEnd = probe.read();
    const qint64 logBytes = QFileInfo(rig.server.logPath()).size() - logBytesBefore;
    // Gives the probe up to 10 s to catch up with the end of the phase before its figures are
    // asked for; pings still unanswered at that moment are the slow ones that the maximum should
    // show.
    rig.probe.settle(sendEndNs, 10000);
    const LoopLatencyProbe::Figures loginLoop = rig.probe.between(loginStartNs, loginEndNs);
    const LoopLatencyProbe::Figures idleLoop = rig.probe.between(idleStartNs, idleEndNs);
    const LoopLatencyProbe::Figures sendLoop = rig.probe.between(plan.sendStartNs, sendEndNs);
    // From here on the workers' lists can be read. The probe figures above are already taken, so
    // closing down does not colour them.
    stopWorkers(&plan, workerList);
    // Remembered now, because main stops the server in any case later; the row of lost connections
    // uses it to tell a server that ended by itself.
    const bool serverAlive = rig.server.isRunning();

    // ---- Figures ------------------------------------------------------------------------------------------------
    std::vector<quint32> deliveryMicros, createMicros, checkpointTenthMicros, otherTenthMicros;
    // Both are keyed by the message, so that what the receivers saw can be joined with what the
    // sender recorded. The map is ordered, which gives the listing of single messages a stable
    // order.
    QHash<qint64, LoadWorker::Delivery> deliveries;
    QMap<qint64, LoadWorker::SentMessage> sentMessages;
    for (const auto &worker : workerList) {
        deliveryMicros.insert(deliveryMicros.end(), worker->deliveryMicros().begin(), worker->deliveryMicros().end());
        // deliveryTenths runs parallel to deliveryMicros, one entry for each delivery at the same
        // index. It decides to which of the two groups the latency goes, those in tenths with a
        // checkpoint write or the rest.
        for (size_t i = 0; i < worker->deliveryMicros().size(); ++i) {
            (checkpointTenths.contains(worker->deliveryTenths()[i]) ? checkpointTenthMicros : otherTenthMicros)
                .push_back(worker->deliveryMicros()[i]);
        }
        createMicros.insert(createMicros.end(), worker->createMicros().begin(), worker->createMicros().end());
        for (auto it = worker->deliveries().cbegin(); it != worker->deliveries().cend(); ++it) {
            // The members of a room sit on several workers, so each has only part of a message's
            // deliveries. Counts are added and the largest latency wins: 12 deliveries with at
            // most 8 ms and 13 with at most 9 ms become 25 with at most 9 ms.
            LoadWorker::Delivery &merged = deliveries[it.key()];
            merged.count += it->count;
            merged.maxLatencyNs = std::max(merged.maxLatencyNs, it->maxLatencyNs);
        }
        for (auto it = worker->sentMessages().cbegin(); it != worker->sentMessages().cend(); ++it)
            sentMessages.insert(it.key(), *it);
    }
    const qint64 sent = sum(&LoadWorker::sent);
    const qint64 createdCount = sum(&LoadWorker::created);
    // With --idle-window 0 there is no baseline to measure; the lower bound only keeps the two
    // divisions below from dividing by zero.
    const double idleSeconds = std::max(o.idleWindow, 1e-3);
    // CPU seconds used in each second of quiet, so 0.02 is 2 % of one core.
    const double idleMainRate = (idleEnd.mainThreadCpuSeconds - idleStart.mainThreadCpuSeconds) / idleSeconds;
    const double idleTotalRate = (idleEnd.totalCpuSeconds - idleStart.totalCpuSeconds) / idleSeconds;
    const double sendMain = sendEnd.mainThreadCpuSeconds - sendStart.mainThreadCpuSeconds;
    const double sendTotal = sendEnd.totalCpuSeconds - sendStart.totalCpuSeconds;
    // Turns CPU seconds into milliseconds for each created message: 30 s for 60000 messages is 0.5
    // ms. With no message created the factor is 0, and the figures come out as 0 instead of a
    // division by zero.
    const double perMessage = createdCount > 0 ? 1000.0 / double(createdCount) : 0;
    // The latencies are kept in microseconds; these figures are printed, and written to the CSV,
    // as milliseconds.
    const double deliveryP50 = percentile(deliveryMicros, 0.50);
    const double deliveryP99 = percentile(deliveryMicros, 0.99);
    const double deliveryMax = maxOf(deliveryMicros);
    const double createP50 = percentile(createMicros, 0.50);
    const double createP99 = percentile(createMicros, 0.99);

    std::printf("server load: %lld sessions in %d rooms of up to %d, %lld messages at %g/s, %d client threads, "
                "server on CPUs %s\n",
                qlonglong(users.size()), roomCount, o.roomSize, qlonglong(o.messages), o.rate, o.workers,
                o.cpus.isEmpty() ? "any" : qPrintable(o.cpus));
    std::printf("  %-38s %s\n", "figure", "value");
    row("logins", "%lld ok, %lld failed in %.1f s (%.0f/s)", sum(&LoadWorker::loggedIn), sum(&LoadWorker::loginFailed),
        loginSeconds, double(sum(&LoadWorker::loggedIn)) / loginSeconds);
    row("server CPU during the logins", "%.1f s main thread, %.1f s all threads",
        afterLogins.mainThreadCpuSeconds - beforeLogins.mainThreadCpuSeconds,
        afterLogins.totalCpuSeconds - beforeLogins.totalCpuSeconds);
    row("connections lost", "%lld%s", sum(&LoadWorker::lost), serverAlive ? "" : " (the server ended)");
    // The last two are what is left over. Of 60000 planned, with 59990 sent, 59980 created and 5
    // refused, 5 are unanswered and 10 were not sent.
    row("messages", "%lld sent, %lld created, %lld refused, %lld unanswered, %lld not sent", sent, createdCount,
        sum(&LoadWorker::createRefused), sent - createdCount - sum(&LoadWorker::createRefused), o.messages - sent);
    row("create response p50 / p99 / max", "%.2f / %.2f / %.2f ms", createP50, createP99, maxOf(createMicros));
    row("deliveries", "%lld of %lld expected", sum(&LoadWorker::delivered), sum(&LoadWorker::expectedDeliveries));
    row("create-to-delivery p50 / p99 / max", "%.2f / %.2f / %.2f ms", deliveryP50, deliveryP99, deliveryMax);
    // The split shows whether the slow deliveries fall together with checkpoint writes.
    if (checkpointWrites >= 0) {
        row("create-to-delivery p99, tenths of a second with a checkpoint / the others",
            "%.2f ms (%lld of them) / %.2f ms", percentile(checkpointTenthMicros, 0.99),
            qint64(checkpointTenths.size()), percentile(otherTenthMicros, 0.99));
    }
    row("read-mark requests", "%lld sent, %lld refused", sum(&LoadWorker::readMarksSent),
        sum(&LoadWorker::readMarksRefused));
    row("server error events", "%lld", sum(&LoadWorker::serverErrors));
    row("server CPU idle (baseline)", "%.1f %% main thread, %.1f %% all threads (of one core)", idleMainRate * 100,
        idleTotalRate * 100);
    // Percentages are of one core. The main thread is a single thread and stays at 100 or about
    // it, while all threads together can pass 100: 90 s of CPU over 60 s is 150 %.
    row("server CPU while sending", "%.2f s main (%.1f %%), %.2f s all (%.1f %%) over %.1f s", sendMain,
        sendMain / sendSeconds * 100, sendTotal, sendTotal / sendSeconds * 100, sendSeconds);
    row("server threads waiting for a CPU", "%.2f s (%.1f %% of the time)",
        ServerProbe::waitSecondsBetween(sendStart, sendEnd),
        ServerProbe::waitSecondsBetween(sendStart, sendEnd) / sendSeconds * 100);
    // The part above idle takes off what the server would have used anyway in the same time: 30 s
    // of main thread less 0.02 x 60 s is 28.8 s, and over 60000 messages that is 0.48 ms instead
    // of 0.5 ms.
    row("server CPU per message", "%.3f ms main thread, %.3f ms all threads (%.3f / %.3f above idle)",
        sendMain * perMessage, sendTotal * perMessage, (sendMain - idleMainRate * sendSeconds) * perMessage,
        (sendTotal - idleTotalRate * sendSeconds) * perMessage);
    // The memory per session is the growth from before the logins until after them, divided by the
    // sessions that got in: 100 MiB over 10000 sessions is 10.2 KiB. The minimum of 1 covers a run
    // in which no login succeeded.
    row("server RSS start / logged in / peak / end", "%.1f / %.1f / %.1f / %.1f MiB (%.1f KiB per session)",
        double(rig.started.rssBytes) / kMiB, double(afterLogins.rssBytes) / kMiB, double(peakRss) / kMiB,
        double(sendEnd.rssBytes) / kMiB,
        double(afterLogins.rssBytes - rig.started.rssBytes) / 1024.0
            / double(std::max<qint64>(sum(&LoadWorker::loggedIn), 1)));
    row("server log while sending", "%.0f bytes per minute", double(logBytes) * 60.0 / sendSeconds);
    printProbe("main-thread round trip, logins", loginLoop);
    printProbe("main-thread round trip, idle", idleLoop);
    printProbe("main-thread round trip, sending", sendLoop);
    // A very small run is for looking at single messages, so each gets a line of its own; with
    // more they would bury the table.
    if (o.messages <= 20) {
        for (auto it = sentMessages.cbegin(); it != sentMessages.cend(); ++it) {
            const LoadWorker::Delivery delivery = deliveries.value(it.key());
            // The number expected is the logged-in members of the room less the author, who is not
            // counted as a receiver. The slot is checked before it is used as an index, and the
            // result is kept from going below 0 for a room without logged-in sessions.
            std::printf("  message %-30lld %d of %d delivered, last after %.2f ms\n", it.key(), delivery.count,
                        std::max((it->roomSlot >= 0 && it->roomSlot < roomCount ? plan.roomSessions[size_t(it->roomSlot)] : 0) - 1, 0),
                        double(delivery.maxLatencyNs) / 1e6);
        }
    }

    // The order of the fields is the order of the columns in an existing CSV file, which keeps its
    // first header; new fields change what the columns of such a file mean.
    QList<std::pair<QString, QString>> csv{
        {QStringLiteral("date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("label"), o.label},
        {QStringLiteral("sessions"), QString::number(users.size())},
        {QStringLiteral("room_size"), QString::number(o.roomSize)},
        {QStringLiteral("rate"), QString::number(o.rate)},
        {QStringLiteral("messages"), QString::number(o.messages)},
        {QStringLiteral("logins_ok"), QString::number(sum(&LoadWorker::loggedIn))},
        {QStringLiteral("logins_failed"), QString::number(sum(&LoadWorker::loginFailed))},
        {QStringLiteral("login_s"), number(loginSeconds, 1)},
        {QStringLiteral("lost"), QString::number(sum(&LoadWorker::lost))},
        {QStringLiteral("sent"), QString::number(sent)},
        {QStringLiteral("created"), QString::number(createdCount)},
        {QStringLiteral("expected"), QString::number(sum(&LoadWorker::expectedDeliveries))},
        {QStringLiteral("delivered"), QString::number(sum(&LoadWorker::delivered))},
        {QStringLiteral("delivery_p50_ms"), number(deliveryP50)},
        {QStringLiteral("delivery_p99_ms"), number(deliveryP99)},
        {QStringLiteral("delivery_max_ms"), number(deliveryMax)},
        {QStringLiteral("create_p50_ms"), number(createP50)},
        {QStringLiteral("create_p99_ms"), number(createP99)},
        {QStringLiteral("main_cpu_s"), number(sendMain)},
        {QStringLiteral("total_cpu_s"), number(sendTotal)},
        {QStringLiteral("send_s"), number(sendSeconds, 1)},
        {QStringLiteral("main_ms_per_message"), number(sendMain * perMessage, 3)},
        {QStringLiteral("total_ms_per_message"), number(sendTotal * perMessage, 3)},
        {QStringLiteral("idle_main_pct"), number(idleMainRate * 100, 1)},
        {QStringLiteral("rss_logged_in_mib"), number(double(afterLogins.rssBytes) / kMiB, 1)},
        {QStringLiteral("rss_peak_mib"), number(double(peakRss) / kMiB, 1)},
        {QStringLiteral("log_bytes_per_min"), number(double(logBytes) * 60.0 / sendSeconds, 0)},
        {QStringLiteral("cpu_wait_s"), number(ServerProbe::waitSecondsBetween(sendStart, sendEnd))}};
    csv += probeCsv(QStringLiteral("send"), sendLoop);
    appendCsv(o.csv, csv);
    // Comparing created with sent catches refused and unanswered requests alike.
    const bool complete = sum(&LoadWorker::loginFailed) == 0 && sum(&LoadWorker::lost) == 0
        && sum(&LoadWorker::delivered) >= sum(&LoadWorker::expectedDeliveries) && createdCount == sent;
    // 3 tells a run that finished with something missing from one that could not be carried out
    // (1) and from wrong options (2).
    return complete ? 0 : 3;
}

// ---- login-storm ------------------------------------------------------------------------------------------------

int runLoginStorm(Rig &rig)
{
    // The logins start at a fixed rate whether or not earlier ones have ended, so a server that
    // falls behind builds up a queue and shows it in the login times. Returns 0 only when every
    // user got in, otherwise 3.
    const Options &o = rig.options;
    const QList<LoadUser> &users = rig.users;
    // Only the probe and the sessions of the storm are to be connected during the measurement.
    rig.admin.close();
    const ServerProbe probe(rig.server.pid());
    // By default the users are spread over a minute: 10000 users make 166.7 logins per second, one
    // every 6 ms.
    const double offered = o.loginRate > 0 ? o.loginRate : double(users.size()) / 60.0;
    LoadPlan plan;
    plan.port = rig.port;
    plan.workers = o.workers;
    plan.loginTimeoutNs = qint64(o.loginTimeout * 1e9);
    plan.pingIntervalNs = qint64(o.pingInterval * 1e9);
    // The pace comes from this period, which is why no login window is set in this plan.
    plan.loginPeriodNs = qint64(1e9 / offered);
    // A room slot of -1 means no room: this scenario creates none and sends no messages.
    const auto workers = makeWorkers(o, &plan, rig.context, users, [](qsizetype) { return -1; });

    const ServerProbe::Reading before = probe.read();
    const qint64 logBytesBefore = QFileInfo(rig.server.logPath()).size();
    // The schedule begins 100 ms ahead, so that the threads are up before the first login is due.
    // It is written before runLogins starts them, so the plain field needs no further
    // synchronisation.
    plan.loginStartNs = loadNowNs() + 100'000'000;
    const double loginSeconds = runLogins(workers, users.size(), rig.server, o, "logged in");
    const qint64 endNs = loadNowNs();
    const ServerProbe::Reading after = probe.read();
    const qint64 logBytes = QFileInfo(rig.server.logPath()).size() - logBytesBefore;
    rig.probe.settle(endNs, 10000);
    const LoopLatencyProbe::Figures loop = rig.probe.between(plan.loginStartNs, endNs);
    stopWorkers(&plan, workers);

    const qint64 ok = sumOf(workers, &LoadWorker::loggedIn);
    const qint64 failed = sumOf(workers, &LoadWorker::loginFailed);
    // Counted from the moment the first login was due, so the 100 ms of lead do not lower the rate
    // that was reached. loginSeconds includes them and is used for the CPU row, whose readings
    // also span them.
    const double stormSeconds = seconds(plan.loginStartNs, endNs);
    std::vector<quint32> loginMicros = loginMicrosOf(workers);
    std::printf("server load, login storm: %lld password logins offered at %.1f/s on new connections, %d client "
                "threads, server on CPUs %s\n",
                qlonglong(users.size()), offered, o.workers, o.cpus.isEmpty() ? "any" : qPrintable(o.cpus));
    row("logins", "%lld ok, %lld failed in %.1f s", ok, failed, stormSeconds);
    row("logins per second reached", "%.1f (offered %.1f)", double(ok) / stormSeconds, offered);
    row("login time p50 / p99 / max", "%.1f / %.1f / %.1f ms", percentile(loginMicros, 0.5),
        percentile(loginMicros, 0.99), maxOf(loginMicros));
    printCpu("server CPU during the storm", before, after, loginSeconds);
    row("server RSS before / after", "%.1f / %.1f MiB", double(before.rssBytes) / kMiB,
        double(after.rssBytes) / kMiB);
    row("server log during the storm", "%.0f bytes per minute", double(logBytes) * 60.0 / stormSeconds);
    printProbe("main-thread round trip, storm", loop);

    QList<std::pair<QString, QString>> csv{
        {QStringLiteral("date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("label"), o.label},
        {QStringLiteral("scenario"), o.scenario},
        {QStringLiteral("logins"), QString::number(users.size())},
        {QStringLiteral("offered_per_s"), number(offered, 1)},
        {QStringLiteral("ok"), QString::number(ok)},
        {QStringLiteral("failed"), QString::number(failed)},
        {QStringLiteral("storm_s"), number(stormSeconds, 1)},
        {QStringLiteral("reached_per_s"), number(double(ok) / stormSeconds, 1)},
        {QStringLiteral("main_cpu_s"), number(after.mainThreadCpuSeconds - before.mainThreadCpuSeconds)},
        {QStringLiteral("total_cpu_s"), number(after.totalCpuSeconds - before.totalCpuSeconds)},
        {QStringLiteral("cpu_wait_s"), number(ServerProbe::waitSecondsBetween(before, after))}};
    appendCsv(o.csv, csv + probeCsv(QStringLiteral("storm"), loop));
    // The second condition covers logins that had neither succeeded nor failed when the wait
    // ended.
    return failed == 0 && ok == users.size() ? 0 : 3;
}

// ---- restart ----------------------------------------------------------------------------------------------------

int runRestart(Rig &rig)
{
    // Two sets of workers with a plan each: the first logs the phones in and collects their
    // session ids, the second brings the same sessions back after the restart. Returns 0 only when
    // the stop was clean, the administrator got in and every user's session was resumed; 1 when
    // the server did not start again, otherwise 3.
    const Options &o = rig.options;
    const QList<LoadUser> &users = rig.users;
    rig.admin.close();

    // Phones with push tokens: the sessions the server keeps across its restart.
    LoadPlan plan;
    plan.port = rig.port;
    plan.workers = o.workers;
    plan.loginWindow = std::max(1, o.loginWindow / o.workers);
    plan.loginTimeoutNs = qint64(o.loginTimeout * 1e9);
    plan.pingIntervalNs = qint64(o.pingInterval * 1e9);
    // Only the sessions of such clients are of use here; without a push token of its own a session
    // could not be expected to outlive the server.
    plan.clientType = ClientType::Android;
    plan.deviceTokens = true;
    // With --login-rate the first logins are paced as in the storm, starting at once; without it
    // only the window limits them.
    if (o.loginRate > 0) {
        plan.loginPeriodNs = qint64(1e9 / o.loginRate);
        plan.loginStartNs = loadNowNs();
    }
    const auto workers = makeWorkers(o, &plan, rig.context, users, [](qsizetype) { return -1; });
    const qint64 loginStartNs = loadNowNs();
    const double loginSeconds = runLogins(workers, users.size(), rig.server, o, "logged in");
    const qint64 loginEndNs = loadNowNs();
    rig.probe.settle(loginEndNs, 10000);
    const LoopLatencyProbe::Figures loginLoop = rig.probe.between(loginStartNs, loginEndNs);
    // The workers are joined before the session ids are read from them, and no client of the first
    // set is left running when the server goes down.
    stopWorkers(&plan, workers);
    // The workers hold their users in the order they were dealt, not in that of the list, so the
    // ids are matched by name.
    QHash<QString, QByteArray> sessionIdByName;
    for (const auto &worker : workers) {
        for (const auto &[name, id] : worker->userSessionIds())
            sessionIdByName.insert(name, id);
    }
    QList<LoadUser> resumers;
    QList<QByteArray> resumeIds;
    // The two lists grow together, because makeWorkers pairs them by index. A user whose login
    // failed is left out of both: if user 2 of 0 to 3 failed, entry 2 is user 3 with the id of
    // user 3. The final check compares with the full number of users, so those left out still show
    // in the result.
    for (const LoadUser &user : users) {
        if (sessionIdByName.contains(user.name)) {
            resumers.append(user);
            resumeIds.append(sessionIdByName.value(user.name));
        }
    }
    // The last reading of the old process; its pid means nothing after the stop.
    const ServerProbe::Reading beforeStop = ServerProbe(rig.server.pid()).read();

    // ---- The stop and the start ---------------------------------------------------------------------------------
    const qint64 stopNs = loadNowNs();
    const bool stoppedCleanly = rig.server.stop();
    const qint64 stoppedNs = loadNowNs();
    const qint64 startNs = loadNowNs();
    if (!startServer(rig.server))
        return 1;
    // A new probe for the new process. Its totals begin at zero, so the figures of the restart
    // need no reading to subtract.
    const ServerProbe probe(rig.server.pid());
    // Stays 0 when no connection was accepted within 120 s or the server ended; the table and the
    // CSV then show -1.
    qint64 listeningNs = 0;
    while (rig.server.isRunning() && loadNowNs() - startNs < 120'000'000'000LL) {
        // Only tests that the port accepts a connection; whether the server also answers requests
        // is shown by the login below. The step of 2 ms sets the precision.
        if (tls_bench::canConnect(rig.port)) {
            listeningNs = loadNowNs();
            break;
        }
        QThread::msleep(2);
    }
    // The phones come back as soon as the server answers, and the password login runs among them.
    LoadPlan resumePlan;
    resumePlan.port = rig.port;
    resumePlan.workers = o.workers;
    // A resume window of its own is divided among the threads as the login window is. It allows a
    // test with many more phones returning at once than had logged in at once.
    resumePlan.loginWindow = o.resumeWindow > 0 ? std::max(1, o.resumeWindow / o.workers) : plan.loginWindow;
    resumePlan.loginTimeoutNs = plan.loginTimeoutNs;
    resumePlan.pingIntervalNs = plan.pingIntervalNs;
    // Makes the workers rejoin the given session ids instead of logging in with the password.
    resumePlan.resume = true;
    const auto resumeWorkers =
        makeWorkers(o, &resumePlan, rig.context, resumers, [](qsizetype) { return -1; }, resumeIds);
    // Started directly and not through runLogins, which would wait for the sessions first: the
    // administrator's login has to compete with them for the server.
    for (const auto &worker : resumeWorkers)
        worker->start();
    // A client of its own for the new server; the one in the rig was closed before the first
    // logins.
    AdminClient admin;
    const bool adminIn = logAdminIn(rig.server, admin, rig.context, o, 120000);
    const qint64 loginAcceptedNs = loadNowNs();
    admin.close();
    // The resumes go on from where they are; runLogins only waits for them (its workers run already).
    qint64 resumedNs = 0;
    {
        // Begins only after the administrator's attempt has ended, and allows the login timeout
        // plus a minute from there. The loop waits in steps of 2 ms, finer than runLogins, as the
        // restart times are given to the millisecond.
        const QDeadlineTimer deadline(qint64(o.loginTimeout * 1000) + 60000);
        while (sumOf(resumeWorkers, &LoadWorker::loginsDone) < resumers.size() && rig.server.isRunning()
               && !deadline.hasExpired())
            QThread::msleep(2);
        resumedNs = loadNowNs();
    }
    const ServerProbe::Reading afterResume = probe.read();
    rig.probe.settle(resumedNs, 10000);
    // Selected from the start of the new server on, so the figures cover its loading and the rush
    // of returning phones together.
    const LoopLatencyProbe::Figures resumeLoop = rig.probe.between(startNs, resumedNs);
    stopWorkers(&resumePlan, resumeWorkers);
    // As the process is new, the waiting times of its threads also count from zero and can simply
    // be added up.
    double waitedSinceStart = 0;
    for (const double waited : std::as_const(afterResume.waitSecondsByThread))
        waitedSinceStart += waited;

    const qint64 resumed = sumOf(resumeWorkers, &LoadWorker::loggedIn);
    const qint64 resumeFailed = sumOf(resumeWorkers, &LoadWorker::loginFailed);
    // Printed as a part of the failures: the sessions the server no longer knew, as opposed to
    // timeouts and broken connections.
    const qint64 notFound = sumOf(resumeWorkers, &LoadWorker::sessionsNotFound);
    std::vector<quint32> resumeMicros = loginMicrosOf(resumeWorkers);
    std::printf("server load, restart: %lld phone sessions with push tokens, stopped with SIGTERM and started on the "
                "same storage, %d client threads, server on CPUs %s\n",
                qlonglong(users.size()), o.workers, o.cpus.isEmpty() ? "any" : qPrintable(o.cpus));
    row("logins before the stop", "%lld ok, %lld failed in %.1f s", sumOf(workers, &LoadWorker::loggedIn),
        sumOf(workers, &LoadWorker::loginFailed), loginSeconds);
    printProbe("main-thread round trip, logins", loginLoop);
    row("server RSS before the stop", "%.1f MiB", double(beforeStop.rssBytes) / kMiB);
    row("stop (SIGTERM to exit)", "%.2f s%s", seconds(stopNs, stoppedNs), stoppedCleanly ? "" : " (not clean)");
    row("start to listening", "%.3f s", listeningNs ? seconds(startNs, listeningNs) : -1.0);
    row("start to a login accepted", "%.3f s%s", seconds(startNs, loginAcceptedNs), adminIn ? "" : " (refused)");
    // The moment the wait ended. The next row tells how many sessions had resumed by then, so the
    // two are to be read together.
    row("start to every session resumed", "%.3f s", seconds(startNs, resumedNs));
    row("sessions resumed", "%lld of %lld, %lld failed (%lld not found)", resumed, qlonglong(resumers.size()),
        resumeFailed, notFound);
    row("resume time p50 / p99 / max", "%.1f / %.1f / %.1f ms", percentile(resumeMicros, 0.5),
        percentile(resumeMicros, 0.99), maxOf(resumeMicros));
    row("server CPU from start to resumed", "%.2f s main thread, %.2f s all threads over %.1f s; %.1f s waiting "
        "for a CPU", afterResume.mainThreadCpuSeconds, afterResume.totalCpuSeconds, seconds(startNs, resumedNs),
        waitedSinceStart);
    row("server RSS with the sessions resumed", "%.1f MiB", double(afterResume.rssBytes) / kMiB);
    printProbe("main-thread round trip, restart", resumeLoop);

    QList<std::pair<QString, QString>> csv{
        {QStringLiteral("date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("label"), o.label},
        {QStringLiteral("scenario"), o.scenario},
        {QStringLiteral("sessions"), QString::number(resumers.size())},
        {QStringLiteral("stop_s"), number(seconds(stopNs, stoppedNs), 3)},
        {QStringLiteral("listening_s"), number(listeningNs ? seconds(startNs, listeningNs) : -1.0, 3)},
        {QStringLiteral("login_accepted_s"), number(seconds(startNs, loginAcceptedNs), 3)},
        {QStringLiteral("all_resumed_s"), number(seconds(startNs, resumedNs), 3)},
        {QStringLiteral("resumed"), QString::number(resumed)},
        {QStringLiteral("resume_failed"), QString::number(resumeFailed)},
        {QStringLiteral("main_cpu_s"), number(afterResume.mainThreadCpuSeconds)},
        {QStringLiteral("total_cpu_s"), number(afterResume.totalCpuSeconds)}};
    appendCsv(o.csv, csv + probeCsv(QStringLiteral("restart"), resumeLoop));
    // The last comparison makes a login that failed before the stop count as well, although all
    // resumers may have come back.
    return adminIn && stoppedCleanly && resumed == resumers.size() && resumers.size() == users.size() ? 0 : 3;
}

// ---- relation-storm ---------------------------------------------------------------------------------------------

int runRelationStorm(Rig &rig)
{
    // Measures two operations that touch many relations at once, and times each with its own
    // readings. Returns 0 when every user was added and the room deleted, 1 when the room could
    // not be created, otherwise 3.
    const Options &o = rig.options;
    const QList<LoadUser> &users = rig.users;
    AdminClient &admin = rig.admin;
    const ServerProbe probe(rig.server.pid());
    const QString roomName = QStringLiteral("relation storm %1")
                                 .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    const auto created = std::dynamic_pointer_cast<CreatePublicRoomResponse>(
        admin.call(CreatePublicRoomRequest(admin.nextRequestId(), roomName)));
    if (!created || created->error().errorCode() != 0) {
        say("the room could not be created");
        return 1;
    }
    const qint64 roomId = created->createdRoomId();

    const ServerProbe::Reading addStart = probe.read();
    const qint64 addStartNs = loadNowNs();
    int refused = 0;
    std::vector<quint32> answerMicros;
    // The send time of each request, kept by its index, because many are in flight and an answer
    // must be measured against its own request.
    std::vector<qint64> sentNs(size_t(users.size()), 0);
    const bool allAnswered = admin.pipeline(
        int(users.size()), o.adminWindow,
        [&](int i) {
            // Taken when the request is built, just before it is handed over for sending, so the
            // time includes everything up to the handling of the answer.
            sentNs[size_t(i)] = loadNowNs();
            return std::make_unique<AddUserToPublicRoomRequest>(admin.nextRequestId(), users.at(i).id, roomId);
        },
        [&](int i, const Response *answer) {
            // A missing answer counts as refused, so the number added is the number confirmed by
            // the server.
            refused += !answer || answer->error().errorCode() != 0;
            // Nanoseconds to microseconds: 2,500,000 ns become 2500. The lower bound of 0 protects
            // the conversion to an unsigned type, in which a negative value would turn into a huge
            // one.
            answerMicros.push_back(quint32(std::max<qint64>((loadNowNs() - sentNs[size_t(i)]) / 1000, 0)));
        });
    const qint64 addEndNs = loadNowNs();
    const ServerProbe::Reading addEnd = probe.read();
    // Up to 30 s for the probe to catch up, so that pings held up by the adding are counted there
    // and the deletion does not begin with them.
    rig.probe.settle(addEndNs, 30000);

    // A fresh reading instead of addEnd, so that what the server did while the probe settled is
    // not charged to the deletion.
    const ServerProbe::Reading deleteStart = probe.read();
    const qint64 deleteStartNs = loadNowNs();
    // One request that removes the room with all its members, hence the long limit of ten minutes.
    const auto deleted = admin.call(DeleteRoomRequest(admin.nextRequestId(), roomId), 600000);
    const qint64 deleteEndNs = loadNowNs();
    const ServerProbe::Reading deleteEnd = probe.read();
    rig.probe.settle(deleteEndNs, 30000);
    // No answer within the limit counts as not deleted.
    const bool deleteOk = deleted && deleted->error().errorCode() == 0;
    const LoopLatencyProbe::Figures addLoop = rig.probe.between(addStartNs, addEndNs);
    const LoopLatencyProbe::Figures deleteLoop = rig.probe.between(deleteStartNs, deleteEndNs);

    std::printf("server load, relation storm: %lld users added to one room by the administrator (%d requests in "
                "flight), then the room deleted; server on CPUs %s\n",
                qlonglong(users.size()), o.adminWindow, o.cpus.isEmpty() ? "any" : qPrintable(o.cpus));
    const double addSeconds = seconds(addStartNs, addEndNs);
    row("members added", "%lld of %lld in %.2f s (%.0f/s)%s", qlonglong(users.size()) - refused,
        qlonglong(users.size()), addSeconds, double(users.size() - refused) / addSeconds,
        allAnswered ? "" : " (answers missing)");
    row("add answer p50 / p99 / max", "%.1f / %.1f / %.1f ms", percentile(answerMicros, 0.5),
        percentile(answerMicros, 0.99), maxOf(answerMicros));
    printCpu("server CPU while adding", addStart, addEnd, addSeconds);
    printProbe("main-thread round trip, adding", addLoop);
    row("room deleted", "%s in %.3f s", deleteOk ? "yes" : "no", seconds(deleteStartNs, deleteEndNs));
    printCpu("server CPU while deleting", deleteStart, deleteEnd, seconds(deleteStartNs, deleteEndNs));
    printProbe("main-thread round trip, deleting", deleteLoop);
    row("server RSS before / after", "%.1f / %.1f MiB", double(addStart.rssBytes) / kMiB,
        double(deleteEnd.rssBytes) / kMiB);

    QList<std::pair<QString, QString>> csv{
        {QStringLiteral("date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("label"), o.label},
        {QStringLiteral("scenario"), o.scenario},
        {QStringLiteral("members"), QString::number(users.size())},
        {QStringLiteral("refused"), QString::number(refused)},
        {QStringLiteral("add_s"), number(addSeconds, 3)},
        {QStringLiteral("delete_s"), number(seconds(deleteStartNs, deleteEndNs), 3)},
        {QStringLiteral("deleted"), deleteOk ? QStringLiteral("1") : QStringLiteral("0")}};
    appendCsv(o.csv, csv + probeCsv(QStringLiteral("add"), addLoop) + probeCsv(QStringLiteral("delete"), deleteLoop));
    return allAnswered && refused == 0 && deleteOk ? 0 : 3;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // OpenSSL writes with write(): a connection the server reset (a storm past its listen queue) must fail that
    // write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs the server program under many TLS clients."));
    parser.addHelpOption();
    Options o;
    // Each call below registers an option with the parser and ties it to a variable; the values
    // arrive there with flags.read().
    LoadOptions flags(&parser);
    // Number options are read as doubles, so the whole-number ones pass through these variables
    // and are converted once they are read.
    double sourceAddresses = 0, resumeWindow = 0;
    double sessions = 0, roomSize = 0, messages = 0, workers = 0, loginWindow = 0, adminWindow = 0,
           probeInterval = 0;
    flags.text("scenario", &o.scenario, "messages", "messages, login-storm, restart or relation-storm.");
    flags.text("server", &o.server, "", "The server program.");
    flags.text("storage", &o.storage, "", "The server's storage folder, with its database (used as it is).");
    flags.text("cpus", &o.cpus, "0,1", "The CPUs the server runs on (taskset -c); empty: not pinned.");
    flags.text("admin", &o.adminName, "admin", "The administrator's name.");
    flags.text("admin-password", &o.adminPassword, "qevur", "The administrator's password.");
    flags.text("user-password", &o.userPassword, "", "One password for every user (default: the name without digits).");
    flags.text("csv", &o.csv, "", "A file to which a line of figures is appended.");
    flags.text("label", &o.label, "", "A name for the run in the CSV line.");
    flags.text("server-log", &o.serverLog, "", "Where the server's output goes (default: a temporary file).");
    flags.number("sessions", &sessions, "10000", "Sessions (users) to log in; the users of the relation storm.");
    flags.number("room-size", &roomSize, "50", "Members per room.");
    flags.number("rate", &o.rate, "1000", "Messages per second, all rooms together.");
    flags.number("duration", &o.duration, "60", "Seconds of sending.");
    flags.number("messages", &messages, "0", "Messages to send (default: rate x duration).");
    flags.number("workers", &workers, "4", "Client threads.");
    flags.number("login-window", &loginWindow, "64", "Logins in flight at once, all threads together.");
    flags.number("login-rate", &o.loginRate, "0",
                 "Logins started per second, however many are in flight (login storm default: all within 60 s).");
    flags.number("login-timeout", &o.loginTimeout, "300", "Seconds a login may take.");
    flags.number("read-mark-interval", &o.readMarkInterval, "10", "Seconds between a session's read marks; 0: none.");
    flags.number("ping-interval", &o.pingInterval, "30", "Seconds between a session's pings.");
    flags.number("idle-window", &o.idleWindow, "10", "Seconds of quiet before sending, to measure the idle cost.");
    flags.number("drain", &o.drain, "15", "Seconds to wait for the last deliveries after the last send.");
    flags.number("admin-window", &adminWindow, "100", "The administrator's requests in flight at once.");
    flags.number("resume-window", &resumeWindow, "0",
                 "Restart: the sessions rejoining at once, all threads together (0: as --login-window).");
    flags.number("source-addresses", &sourceAddresses, "1",
                 "Loopback addresses the sessions connect from (127.0.0.1 and on), a session always from the same.");
    flags.number("probe-interval", &probeInterval, "20", "Milliseconds between the main-thread probe's pings.");
    // Ends the program itself for --help and for options it does not know. It must come before
    // flags.read(), which takes over what was parsed.
    parser.process(app);
    flags.read();
    o.sessions = int(sessions);
    // The minimums turn a zero or negative entry into the smallest usable value, since room size,
    // workers and windows are divisors or limits of loops. The number of sessions is not raised in
    // this way: a wrong one is refused below.
    o.roomSize = std::max(1, int(roomSize));
    o.workers = std::clamp(int(workers), 1, 64);
    o.sourceAddresses = std::clamp(int(sourceAddresses), 1, 250);
    o.resumeWindow = std::max(int(resumeWindow), 0);
    o.loginWindow = std::max(1, int(loginWindow));
    o.adminWindow = std::max(1, int(adminWindow));
    o.probeIntervalMs = std::max(1, int(probeInterval));
    // An explicit number of messages has precedence over --duration.
    o.messages = messages > 0 ? qint64(messages) : qint64(o.rate * o.duration);
    const QStringList scenarios{QStringLiteral("messages"), QStringLiteral("login-storm"), QStringLiteral("restart"),
                                QStringLiteral("relation-storm")};
    // Checked before anything is started, so there is nothing to clean up. The rate matters only
    // for the messages scenario, whose name is the first in the list.
    if (o.server.isEmpty() || o.storage.isEmpty() || o.sessions <= 0 || !scenarios.contains(o.scenario)
        || (o.scenario == scenarios.first() && o.rate <= 0)) {
        say("--server, --storage, a positive --sessions, a known --scenario and for messages a positive --rate are "
            "needed (see --help)");
        return 2;
    }
    // Every session is a connection and needs a descriptor, so 10000 sessions can exceed the usual
    // limit. It is raised before the server is started, because a process started later inherits
    // the limit and needs just as many.
    raiseDescriptorLimit();

    // Holds the server's log unless --server-log names another place, and is removed with its
    // contents at the end of main. It is declared before the server, so it is destroyed after it.
    QTemporaryDir work;
    // Chosen once and kept for the whole run: the clients of the restart scenario return to the
    // same port.
    const quint16 port = tls_bench::freePort();
    // Its output goes to one log file, appended to when it is started again.
    ServerProcess server({o.server, o.storage, o.cpus,
                          o.serverLog.isEmpty() ? work.filePath(QStringLiteral("server.log")) : o.serverLog, true,
                          120000},
                         port);
    if (!startServer(server))
        return 1;

    SSL_CTX *context = tls_bench::clientContext(true);
    // Needed for writing on non-blocking sockets: SSL_write may report part of a buffer as
    // written, and a repeated call may pass the remaining data at another address, as happens when
    // an output buffer grows or is moved. Without the second mode OpenSSL answers such a repeat
    // with an error.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    AdminClient admin;
    if (!logAdminIn(server, admin, context, o, 120000))
        return 1;
    // Begins only when the server accepts logins, so the time of the first start is not among its
    // round trips.
    LoopLatencyProbe loop(context, port, o.probeIntervalMs);
    loop.start();
    // Filled by position, so the order must follow the fields of Rig. The users stay empty here,
    // and the process reading is taken before they are fetched.
    Rig rig{o, port, context, server, admin, loop, {}, ServerProbe(server.pid()).read()};
    rig.users = readUsers(admin, o.sessions);
    // A smaller database is no error; the run goes on with the users there are, and the table
    // shows their number.
    if (rig.users.size() < o.sessions)
        say("only %lld users found; running with them", qlonglong(rig.users.size()));
    // The result when there is no user at all, in which case no scenario runs.
    int result = 1;
    if (!rig.users.isEmpty()) {
        if (o.scenario == QLatin1String("login-storm"))
            result = runLoginStorm(rig);
        else if (o.scenario == QLatin1String("restart"))
            result = runRestart(rig);
        else if (o.scenario == QLatin1String("relation-storm"))
            result = runRelationStorm(rig);
        else
            result = runMessages(rig);
    }
    // The clients go first: the probe is stopped while the server still answers, then the
    // administrator's connection is closed, then the server is stopped, and the TLS context is
    // released after its users.
    loop.stop();
    admin.close();
    server.stop();
    SSL_CTX_free(context);
    return result;
}

// The server under clients that misbehave: does it keep serving the well-behaved ones, and lose nothing of theirs?
//
// It starts the real server program on a prepared storage folder (pinned with taskset), puts the users into
// public rooms, and logs them all in. The well-behaved sessions (LoadWorker) then send messages at a rate into
// their rooms and receive, while the others, members of the same rooms, misbehave (MisbehavingWorker): half of
// all clients stop reading their sockets (some silent, some still pinging, a few asking for large answers they
// never read), some send garbage bytes and frames on their sessions, some connect again and again with garbage
// before or instead of a handshake, and some start attachment uploads and disconnect in the middle. Beside them,
// connections that never log in flood the server from addresses of their own: unfinished frames of the largest
// size that then trickle, idle connections that only make the protocol handshake and ping, and small compressed
// frames that would inflate to nearly the frame limit.
//
// Afterwards it checks that every message a well-behaved session sent was created and delivered to every other
// well-behaved member of its room (counted per message), that the server still answers a new administrator
// connection, that it ends cleanly, and, from its database once it has stopped, that every message is stored
// once in its room. It reports the deliveries and their create-to-delivery times, the connections the server
// gave up (seen from the kernel's table of the server's sockets), what became of each kind of garbage and of each
// flood (refused, closed, held), and the server's memory. The exit code is 0 only when nothing was lost.
//
//   misbehaving_clients --server build/rel/zuredu_dovado/zuredu_dovado_app/zuredu_dovado --storage DIR
//                       [--sessions 1000] [--room-size 50] [--rate 100] [--duration 60] ...
//
// Every phase has a time limit.

#include "admin_client.h"
#include "load_report.h"
#include "load_server.h"
#include "load_worker.h"
#include "misbehaving_checks.h"
#include "misbehaving_worker.h"
#include "server_probe.h"
#include "tls_bench_clients.h"

#include "add_user_to_public_room_request.h"
#include "create_public_room_request.h"
#include "create_public_room_response.h"
#include "users_by_user_ids_request.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QThread>

#include <openssl/ssl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>

using namespace client_server_protocol;

namespace {

// The numeric flags are all read as doubles, counts included; main and assignRoles cut the counts
// to whole numbers where they use them, so 2.9 workers are 2.
struct Options
{
    QString server, storage, cpus, adminName, adminPassword, userPassword, serverLog, floodSource, timeline;
    double sessions = 0, roomSize = 0, rate = 0, duration = 0, workers = 0, misbehavingWorkers = 0;
    double stallShare = 0, greedy = 0, garbageSessions = 0, garbageConnections = 0, uploaders = 0;
    double partialFrames = 0, preLoginIdle = 0, compressedFloods = 0;
    double loginWindow = 0, loginTimeout = 0, pingInterval = 0, idleWindow = 0, drain = 0, dropWait = 0;
    double floodWait = 0;
};

// The roles of the users, spread over the rooms by a fixed shuffle; -1 is a well-behaved session.
std::vector<int> assignRoles(const Options &o, int users)
{
    // Everyone starts as well-behaved; the misbehaving roles are then written from the front of
    // the list, and what they leave over stays -1.
    std::vector<int> roles(size_t(users), -1);
    size_t next = 0;
    // Stops at the end of the list: when the counts add up to more than the users, the roles taken
    // last get fewer sessions or none, and no index runs over.
    const auto take = [&](MisbehaviourRole role, int count) {
        for (int i = 0; i < count && next < roles.size(); ++i)
            roles[next++] = int(role);
    };
    // The share is rounded to the nearest whole session and the greedy ones are part of it. With
    // 1000 users, a share of 0.5 and 10 greedy, 500 stall: 10 greedy, 245 pinging and 245 silent.
    // An odd remainder goes to the silent ones.
    const int stallers = int(o.stallShare * users + 0.5);
    const int greedy = std::min(int(o.greedy), stallers);
    const int pinging = (stallers - greedy) / 2;
    take(MisbehaviourRole::GreedyStaller, greedy);
    take(MisbehaviourRole::PingingStaller, pinging);
    take(MisbehaviourRole::SilentStaller, stallers - greedy - pinging);
    take(MisbehaviourRole::GarbageSession, int(o.garbageSessions));
    take(MisbehaviourRole::Uploader, int(o.uploaders));
    // The fixed seed gives the same users the same roles in every run with the same options, user
    // count and standard library, so that two runs can be compared.
    std::mt19937 random(7);
    std::shuffle(roles.begin(), roles.end(), random);
    return roles;
}

// Matches the text literally, so the strings passed in have to follow the server's wording: a
// reworded log line is counted as 0, not reported as an error.
int countInLog(const QByteArray &log, const char *text)
{
    return int(log.count(text));
}

// A line per message, in the order sent: where in the run its create waited, and where its delivery did.
void writeTimeline(const QString &path, const QHash<qint64, LoadWorker::SentMessage> &sentMessages,
                   const QHash<qint64, qint64> &slowestDeliveryNsByKey, qint64 sendStartNs)
{
    // The hash has no order of its own. Pairs compare by send time first and by key on a tie,
    // which makes the order of the lines definite.
    std::vector<std::pair<qint64, qint64>> order; // send time, key
    order.reserve(size_t(sentMessages.size()));
    for (auto it = sentMessages.cbegin(); it != sentMessages.cend(); ++it)
        order.emplace_back(it->sendNs, it.key());
    std::sort(order.begin(), order.end());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "Cannot write the timeline %s\n", qPrintable(path));
        return;
    }
    const auto ms = [](qint64 ns) { return QByteArray::number(double(ns) / 1e6, 'f', 2); };
    // The start on the system's monotonic clock, to be laid beside other timings of the run.
    file.write("# sending started at " + ms(sendStartNs) + " ms (CLOCK_MONOTONIC)\n");
    for (const auto &[sendNs, key] : order) {
        const LoadWorker::SentMessage &sent = sentMessages[key];
        // The default of -1 keeps a message without a delivery apart from one with a latency near
        // 0. A message sent 1.5 s into the sending, created after 2.35 ms and delivered to nobody
        // gives "1500.00 2.35 -1".
        const qint64 slowest = slowestDeliveryNsByKey.value(key, -1);
        file.write(ms(sendNs - sendStartNs) + ' '
                   + (sent.createAnsweredNs > 0 ? ms(sent.createAnsweredNs - sendNs) : QByteArray("-1")) + ' '
                   + (slowest >= 0 ? ms(slowest) : QByteArray("-1")) + '\n');
    }
}

} // namespace

// Runs the phases in a fixed order on the main thread: options, server, rooms, logins, sending,
// drain, waiting for drops, checks, report. The workers follow through plan.phase, which moves
// from Idle to Send, Drain and Stop, and report back through atomic counters that this thread
// polls. It returns 2 for unusable options, 1 when the setup fails, 3 when the run finished but
// something was lost or failed, and 0 otherwise.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs the server program under clients that misbehave."));
    parser.addHelpOption();
    Options o;
    // Each flag is registered with the address of the field it fills. The order matters: register,
    // let the parser process the command line, then read(); the fields are used only after that.
    LoadOptions flags(&parser);
    flags.text("server", &o.server, "", "The server program.");
    flags.text("storage", &o.storage, "", "The server's storage folder, with its database (used as it is).");
    flags.text("cpus", &o.cpus, "4,5", "The CPUs the server runs on (taskset -c); empty: not pinned.");
    flags.text("admin", &o.adminName, "admin", "The administrator's name.");
    flags.text("admin-password", &o.adminPassword, "qevur", "The administrator's password.");
    flags.text("user-password", &o.userPassword, "", "One password for every user (default: the name without digits).");
    flags.text("server-log", &o.serverLog, "", "Where the server's output goes (default: a temporary file).");
    flags.text("timeline", &o.timeline, "",
               "A file for a line per message: ms from the start of the sending to its send, then to its create "
               "response and to its slowest delivery (-1: none came).");
    flags.number("sessions", &o.sessions, "1000", "Users to log in, well-behaved and misbehaving together.");
    flags.number("room-size", &o.roomSize, "50", "Members per room.");
    flags.number("rate", &o.rate, "100", "Messages per second from the well-behaved sessions, all rooms together.");
    flags.number("duration", &o.duration, "60", "Seconds of sending.");
    flags.number("stall-share", &o.stallShare, "0.5", "Share of the sessions that stop reading.");
    flags.number("greedy", &o.greedy, "10", "Of those, how many keep asking for large answers.");
    flags.number("garbage-sessions", &o.garbageSessions, "40", "Logged-in sessions that send garbage.");
    flags.number("garbage-connections", &o.garbageConnections, "20",
                 "Connections that send garbage without logging in.");
    flags.number("uploaders", &o.uploaders, "20", "Sessions that break off attachment uploads.");
    flags.number("partial-frames", &o.partialFrames, "100",
                 "Connections that send 7 MiB of a frame declared as 8 MiB right after TLS, then a byte every 10 s.");
    flags.number("pre-login-idle", &o.preLoginIdle, "300",
                 "Connections that make the protocol handshake and ping every 20 s but never log in.");
    flags.number("compressed-floods", &o.compressedFloods, "16",
                 "Connections that make the handshake, then send compressed frames inflating to nearly 8 MiB, "
                 "each with a ping, without logging in.");
    flags.text("flood-source", &o.floodSource, "127.0.0.2",
               "The first of three loopback addresses the floods connect from (partial frames, idle, compressed; "
               "each kind from its own); empty: from 127.0.0.1 like the others.");
    flags.number("workers", &o.workers, "2", "Client threads of the well-behaved sessions.");
    flags.number("misbehaving-workers", &o.misbehavingWorkers, "2", "Client threads of the misbehaving ones.");
    flags.number("login-window", &o.loginWindow, "64", "Logins in flight at once, all threads together.");
    flags.number("login-timeout", &o.loginTimeout, "300", "Seconds a login may take.");
    flags.number("ping-interval", &o.pingInterval, "30", "Seconds between a well-behaved session's pings.");
    flags.number("idle-window", &o.idleWindow, "2", "Seconds of quiet before sending.");
    flags.number("drain", &o.drain, "30", "Seconds to wait for the last deliveries after the last send.");
    flags.number("drop-wait", &o.dropWait, "60",
                 "Seconds more to wait for the server to give up the stalled connections.");
    flags.number("flood-wait", &o.floodWait, "90",
                 "Seconds after sending to wait for the server to end each partial-frame connection once.");
    parser.process(app);
    flags.read();
    const int sessions = int(o.sessions);
    const int roomSize = std::max(1, int(o.roomSize));
    const int goodWorkers = std::clamp(int(o.workers), 1, 64);
    const int badWorkers = std::clamp(int(o.misbehavingWorkers), 1, 64);
    // The fixed number of messages that the sending, the drain and the verdict are measured
    // against: 100 per second for 60 s is 6000. A fraction is cut off.
    const qint64 messages = qint64(o.rate * o.duration);
    if (o.server.isEmpty() || o.storage.isEmpty() || sessions <= 0 || o.rate <= 0) {
        say("--server, --storage, a positive --sessions and --rate are needed (see --help)");
        return 2;
    }
    quint32 floodSource = 0;
    if (!o.floodSource.isEmpty()) {
        bool isIpv4 = false;
        floodSource = QHostAddress(o.floodSource).toIPv4Address(&isIpv4);
        if (!isIpv4 || (floodSource >> 24) != 127 || (floodSource & 0xff) > 253) {
            say("--flood-source must be a loopback IPv4 address with two more after it, such as 127.0.0.2");
            return 2;
        }
    }
    // Comes before the server is started, since a child process inherits the descriptor limits of
    // its parent, and both ends of the connections need a descriptor each.
    raiseDescriptorLimit();
    // OpenSSL writes with write(): a connection the server refused while its handshake went out must fail that
    // write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    // ---- The server -----------------------------------------------------------------------------------------
    QTemporaryDir work;
    // The temporary folder is deleted with work at the end of main, so the default log lasts long
    // enough to be counted below but not longer; a log that is to be kept needs --server-log.
    const QString serverLog = o.serverLog.isEmpty() ? work.filePath(QStringLiteral("server.log")) : o.serverLog;
    const quint16 port = tls_bench::freePort();
    ServerProcess server({o.server, o.storage, o.cpus, serverLog}, port);
    QString error;
    if (!server.start(&error)) {
        say("the server did not start: %s", qPrintable(error));
        return 1;
    }
    const ServerProbe probe(server.pid());

    SSL_CTX *context = tls_bench::clientContext(true);
    // With these modes SSL_write may take part of a buffer, and a retry may pass the same bytes
    // from another address, as happens when an output buffer grows in between. They are set before
    // any connection is made because an SSL object takes over the modes of its context when it is
    // created.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);

    AdminClient admin;
    // From here on the server is running, so every early return has to stop it first.
    if (!server.logAdminIn(admin, context, o.adminName, o.adminPassword, 120000, &error)) {
        say("the administrator could not log in: %s (server log %s)", qPrintable(error), qPrintable(serverLog));
        server.stop();
        return 1;
    }
    // The baseline of the memory figures, read once a login has succeeded and the server is
    // therefore up and answering.
    const ServerProbe::Reading started = probe.read();

    // ---- Users, rooms and roles -----------------------------------------------------------------------------
    const QList<LoadUser> users = readUsers(admin, sessions);
    if (users.size() < sessions)
        say("only %lld users found; running with them", qlonglong(users.size()));
    if (users.isEmpty()) {
        server.stop();
        return 1;
    }
    // Rounds up so that the last users get a room too: 1000 users in rooms of 50 need 20 rooms,
    // 1001 need 21, the last with a single member.
    const int roomCount = int((users.size() + roomSize - 1) / roomSize);
    // Shared by all workers through a pointer, so it has to outlive them. Its plain fields are
    // filled in before the threads start or before a change of phase announces them.
    LoadPlan plan;
    plan.port = port;
    plan.workers = goodWorkers;
    // The limit on logins in flight is for all threads together, so each gets its part: 64 over 2
    // + 2 workers is 16 each. At least 1 is left, or with more workers than logins allowed nobody
    // could log in.
    plan.loginWindow = std::max(1, int(o.loginWindow) / (goodWorkers + badWorkers));
    plan.loginTimeoutNs = qint64(o.loginTimeout * 1e9);
    plan.pingIntervalNs = qint64(o.pingInterval * 1e9);
    plan.readMarkIntervalNs = 0;
    plan.messageCount = messages;
    // The time between two messages of the whole run, not of one session: 100 per second gives
    // 10,000,000 ns.
    plan.messagePeriodNs = qint64(1e9 / o.rate);
    const QString runName = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // Indexed by room slot, the number a session is added with. Sessions, expected deliveries and
    // the check of the stored room all go through the same index.
    plan.roomIds.assign(size_t(roomCount), -1);
    for (int room = 0; room < roomCount; ++room) {
        const auto answer = std::dynamic_pointer_cast<CreatePublicRoomResponse>(admin.call(CreatePublicRoomRequest(
            admin.nextRequestId(), QStringLiteral("misbehaving %1 %2").arg(runName).arg(room))));
        // The cast gives null both for no answer and for an answer of another type. A missing room
        // ends the run, because the users of its slot would have nowhere to send.
        if (!answer || answer->error().errorCode() != 0) {
            say("room %d could not be created", room);
            server.stop();
            return 1;
        }
        plan.roomIds[size_t(room)] = answer->createdRoomId();
    }
    int refusedMembers = 0;
    admin.pipeline(
        int(users.size()), 100,
        [&](int i) {
            // Users fill the rooms in list order: with rooms of 50, users 0 to 49 go to slot 0 and
            // user 50 to slot 1. The sessions below get their slot by the same division, and the
            // two must agree, or sessions would send into rooms they are not members of.
            return std::make_unique<AddUserToPublicRoomRequest>(admin.nextRequestId(), users.at(i).id,
                                                                plan.roomIds[size_t(i / roomSize)]);
        },
        [&](int, const Response *answer) { refusedMembers += !answer || answer->error().errorCode() != 0; });
    if (refusedMembers > 0)
        say("%d members could not be added", refusedMembers);
    admin.close();

    MisbehaviourSettings settings;
    settings.floodSourceHost = floodSource;
    std::vector<std::unique_ptr<LoadWorker>> good;
    std::vector<std::unique_ptr<MisbehavingWorker>> bad;
    for (int w = 0; w < goodWorkers; ++w)
        good.push_back(std::make_unique<LoadWorker>(w, &plan, context));
    for (int w = 0; w < badWorkers; ++w)
        bad.push_back(std::make_unique<MisbehavingWorker>(w, &plan, settings, context));
    const std::vector<int> roles = assignRoles(o, int(users.size()));
    int goodCount = 0, badCount = 0;
    // Each counter serves twice, as the number of sessions of its sort and to deal them out in
    // turn: with two workers, the 1st, 3rd and 5th well-behaved session go to worker 0. This keeps
    // the load of the threads even whatever order the shuffle gave.
    for (qsizetype i = 0; i < users.size(); ++i) {
        const QString &name = users.at(i).name;
        const int slot = int(i / roomSize);
        if (roles[size_t(i)] < 0)
            good[size_t(goodCount++ % goodWorkers)]->addSession(name, passwordOf(o.userPassword, name), slot);
        else
            bad[size_t(badCount++ % badWorkers)]->addSession(name, passwordOf(o.userPassword, name), slot,
                                                             MisbehaviourRole(roles[size_t(i)]));
    }
    int connectionsWithoutUser = 0;
    // These connections have no user and no room, hence the empty names and slot -1. The counter
    // runs on from one kind to the next, so that a kind with few connections does not start at
    // worker 0 again.
    const auto addConnections = [&](MisbehaviourRole role, double count) {
        for (int c = 0; c < int(count); ++c)
            bad[size_t(connectionsWithoutUser++ % badWorkers)]->addSession(QString(), QString(), -1, role);
    };
    addConnections(MisbehaviourRole::GarbageConnection, o.garbageConnections);
    addConnections(MisbehaviourRole::PartialFrame, o.partialFrames);
    addConnections(MisbehaviourRole::PreLoginIdle, o.preLoginIdle);
    addConnections(MisbehaviourRole::CompressedFlood, o.compressedFloods);
    say("%d rooms of up to %d; %d well-behaved sessions, %d misbehaving, %d garbage connections; floods without "
        "login: %d partial frames, %d idle, %d compressed",
        roomCount, roomSize, goodCount, badCount, int(o.garbageConnections), int(o.partialFrames),
        int(o.preLoginIdle), int(o.compressedFloods));

    // Adds up one atomic counter, named by a pointer to member, over all workers. While the
    // threads run the total is no snapshot, as one worker may count on while the next is read;
    // after the joins it is exact.
    const auto sumGood = [&good](auto member) {
        qint64 total = 0;
        for (const auto &worker : good)
            total += (worker.get()->*member).load(std::memory_order_acquire);
        return total;
    };
    const auto sumBad = [&bad](auto member) {
        qint64 total = 0;
        for (const auto &worker : bad)
            total += (worker.get()->*member).load(std::memory_order_acquire);
        return total;
    };
    // Read before the threads start, as the fixed number that the misbehaving workers' finished
    // logins are compared with.
    qint64 badLogins = 0;
    for (const auto &worker : bad)
        badLogins += worker->loginCount();

    // ---- Logins ---------------------------------------------------------------------------------------------
    QElapsedTimer clock;
    clock.start();
    for (const auto &worker : good)
        worker->start();
    for (const auto &worker : bad)
        worker->start();
    // Waits for both sorts of worker, but not for ever: a server that ended stops the wait, and so
    // does the login time-out plus a minute, 360 s with the default of 300.
    while ((sumGood(&LoadWorker::loginsDone) < goodCount || sumBad(&MisbehavingWorker::loginsDone) < badLogins)
           && server.isRunning() && clock.elapsed() < qint64(o.loginTimeout * 1000) + 60000)
        QThread::msleep(100);
    const double loginSeconds = double(clock.elapsed()) / 1000;
    say("logins: %lld of %d well-behaved, %lld of %lld misbehaving in %.1f s", sumGood(&LoadWorker::loggedIn),
        goodCount, badLogins - sumBad(&MisbehavingWorker::loginFailed), badLogins, loginSeconds);
    const ServerProbe::Reading loggedIn = probe.read();
    plan.roomSessions.assign(size_t(roomCount), 0);
    // The members are counted only when every well-behaved login is over; before that the workers
    // may still be changing their lists. Otherwise the counts stay 0.
    if (sumGood(&LoadWorker::loginsDone) == goodCount) {
        for (const auto &worker : good) {
            for (const int slot : worker->loggedInRoomSlots())
                ++plan.roomSessions[size_t(slot)];
        }
    }
    // The release store publishes roomSessions along with the phase: a thread that reads the new
    // phase with acquire also sees the counts filled in above.
    plan.phase.store(LoadPhase::Idle, std::memory_order_release);
    QThread::msleep(ulong(o.idleWindow * 1000));

    // ---- Sending while the others misbehave -----------------------------------------------------------------
    // The stalled connections by their client port: their role, when they stopped reading, when the server's
    // side of each was gone (0: still there).
    struct Stall
    {
        MisbehaviourRole role;
        qint64 stalledNs = 0;
        // Holds the time of the first of the two readings that missed the socket, so the
        // confirming reading does not lengthen the measured time.
        qint64 droppedNs = 0;
        // The kernel's table may skip a socket while others come and go between the reads of one listing:
        // a socket counts as gone once two readings in a row miss it.
        qint64 missedNs = 0;
    };
    QHash<quint16, Stall> stalls;
    // Starts from the reading after the logins, so that the growth reported as peak minus logged
    // in cannot come out negative.
    qint64 peakRss = loggedIn.rssBytes;
    int peakServerSockets = 0;
    // Runs on the main thread between its sleeps. It asks the workers first and reads the kernel's
    // table afterwards, so that the table is newer than every stall it is compared with.
    const auto sample = [&] {
        for (const auto &worker : bad) {
            for (const auto &connection : worker->stalledConnections()) {
                // A worker may report the same connection at every sample. Only the first report
                // is taken, or the missedNs and droppedNs found so far would be reset.
                if (!stalls.contains(connection.localPort))
                    stalls.insert(connection.localPort, Stall{connection.role, connection.stalledNs, 0, 0});
            }
        }
        const QHash<quint16, int> states = misbehaving_checks::serverSocketStates(port);
        int established = 0;
        for (const int state : states)
            established += state == misbehaving_checks::kEstablished;
        peakServerSockets = std::max(peakServerSockets, established);
        const qint64 now = loadNowNs();
        for (auto it = stalls.begin(); it != stalls.end(); ++it) {
            // A drop is final: if another connection gets the same client port later, the stall is
            // not brought back to life.
            if (it->droppedNs != 0)
                continue;
            // A port missing from the table reads as 0, and any state other than ESTABLISHED
            // counts as a miss as well. Missed at 10.0 s and again at 10.5 s, a socket is gone
            // since 10.0 s; seen again at 10.5 s, it starts over.
            if (states.value(it.key(), 0) == misbehaving_checks::kEstablished)
                it->missedNs = 0;
            else if (it->missedNs == 0)
                it->missedNs = now;
            else
                it->droppedNs = it->missedNs;
        }
        peakRss = std::max(peakRss, probe.read().rssBytes);
    };
    // What the server wrote while starting and during the logins is subtracted later, so that the
    // log figure covers the growth from here on.
    const qint64 logBytesBefore = QFileInfo(serverLog).size();
    // The start lies 100 ms ahead, which gives the threads time to notice the phase before the
    // first message is due. It is written before the phase, whose release store makes it visible
    // to them.
    plan.sendStartNs = loadNowNs() + 100'000'000;
    const ServerProbe::Reading sendStart = probe.read();
    plan.phase.store(LoadPhase::Send, std::memory_order_release);
    clock.restart();
    qint64 lastReport = 0;
    // The extra 100 ms make up for the late start above: 60 s of sending end after 60,100 ms on
    // this clock, which starts when the phase changes.
    const qint64 sendLimitMs = qint64(o.duration * 1000) + 100;
    while (clock.elapsed() < sendLimitMs && server.isRunning()) {
        QThread::msleep(500);
        sample();
        if (clock.elapsed() - lastReport >= 10000) {
            lastReport = clock.elapsed();
            int dropped = 0;
            for (const Stall &stall : std::as_const(stalls))
                dropped += stall.droppedNs != 0;
            say("[%5.0f s] sent %lld, delivered %lld of %lld, well-behaved lost %lld; stalled %d, given up %d; "
                "RSS %.0f MiB",
                double(lastReport) / 1000, sumGood(&LoadWorker::sent), sumGood(&LoadWorker::delivered),
                sumGood(&LoadWorker::expectedDeliveries), sumGood(&LoadWorker::lost), int(stalls.size()), dropped,
                double(probe.read().rssBytes) / 1048576.0);
        }
    }
    plan.phase.store(LoadPhase::Drain, std::memory_order_release);
    const QDeadlineTimer drainDeadline(qint64(o.drain * 1000));
    // Three things may still be open: messages neither sent nor written off as unsent, deliveries
    // under way, and creates without an answer. The comparisons are "less than", so a surplus
    // delivery does not keep the loop waiting until its deadline.
    while (!drainDeadline.hasExpired() && server.isRunning()
           && (sumGood(&LoadWorker::sent) + sumGood(&LoadWorker::unsent) < messages
               || sumGood(&LoadWorker::delivered) < sumGood(&LoadWorker::expectedDeliveries)
               || sumGood(&LoadWorker::created) + sumGood(&LoadWorker::createRefused) < sumGood(&LoadWorker::sent))) {
        QThread::msleep(200);
        sample();
    }
    // Covers the drain as well as the sending, as does the reading taken next; the CPU seconds and
    // the time they are printed with therefore belong to the same span.
    const double sendSeconds = double(clock.elapsed()) / 1000;
    const ServerProbe::Reading sendEnd = probe.read();
    // The silent stallers go at the server's ping time-out; the others only at its out-buffer limit.
    const QDeadlineTimer dropDeadline(qint64(o.dropWait * 1000));
    // Both deadlines start now, so the two waits overlap: if the first uses its full 60 s, the
    // second has 30 s of its 90 left.
    const QDeadlineTimer floodDeadline(qint64(o.floodWait * 1000));
    // Counts the greedy stallers too, not just the silent ones. The pinging ones are left out,
    // since one that the server keeps would use up the whole wait.
    const auto silentLeft = [&stalls] {
        int left = 0;
        for (const Stall &stall : std::as_const(stalls))
            left += stall.droppedNs == 0 && stall.role != MisbehaviourRole::PingingStaller;
        return left;
    };
    while (!dropDeadline.hasExpired() && server.isRunning() && silentLeft() > 0) {
        QThread::msleep(500);
        sample();
    }
    // A partial frame is ended only at the server's time for a frame to complete, counted from its first byte.
    while (!floodDeadline.hasExpired() && server.isRunning()
           && sumBad(&MisbehavingWorker::partialFramesEnded) < int(o.partialFrames)) {
        QThread::msleep(500);
        sample();
    }

    // ---- Is the server still answering? ---------------------------------------------------------------------
    const bool aliveAfter = server.isRunning();
    // Stays -1 unless both the login and the request succeed, and the verdict relies on that. A
    // good value covers the whole way of a newcomer: connecting, TLS, login and one answered
    // request.
    double answerMs = -1;
    if (aliveAfter) {
        QElapsedTimer answerClock;
        answerClock.start();
        AdminClient check;
        if (check.connectAndLogin(context, port, o.adminName, o.adminPassword, 30000, &error)
            && check.call(UsersByUserIdsRequest(check.nextRequestId(), QList<qint64>{users.first().id}), 30000))
            answerMs = double(answerClock.nsecsElapsed()) / 1e6;
        else
            say("the administrator got no answer after the run: %s", qPrintable(error));
        check.close();
    }
    // Taken while the server still runs, as the probe reads a live process.
    const ServerProbe::Reading end = probe.read();
    // Stop comes before the joins, which wait for the threads to end. The figures, deliveries and
    // sent messages of the workers are plain data without a lock and are read only after the
    // joins.
    plan.phase.store(LoadPhase::Stop, std::memory_order_release);
    for (const auto &worker : good)
        worker->join();
    for (const auto &worker : bad)
        worker->join();
    const qint64 logBytes = QFileInfo(serverLog).size() - logBytesBefore;
    // The server is stopped before its database and log are read, so that whatever it writes while
    // ending is in both.
    server.stop();
    const bool cleanExit = server.exitStatus() == QProcess::NormalExit && server.exitCode() == 0;
    const QList<qint64> roomIdList(plan.roomIds.cbegin(), plan.roomIds.cend());
    const misbehaving_checks::StoredMessages stored = misbehaving_checks::readStoredMessages(
        QDir(o.storage).filePath(QStringLiteral("zuredu_dovado_database_v9.db")), roomIdList);
    QByteArray log;
    {
        QFile file(serverLog);
        if (file.open(QIODevice::ReadOnly))
            log = file.readAll();
    }

    // ---- Figures --------------------------------------------------------------------------------------------
    std::vector<quint32> deliveryMicros;
    QHash<qint64, int> deliveriesByKey;
    QHash<qint64, LoadWorker::SentMessage> sentMessages;
    QHash<qint64, qint64> slowestDeliveryNsByKey;
    for (const auto &worker : good) {
        deliveryMicros.insert(deliveryMicros.end(), worker->deliveryMicros().begin(), worker->deliveryMicros().end());
        for (auto it = worker->deliveries().cbegin(); it != worker->deliveries().cend(); ++it) {
            // The members of a room are spread over the worker threads, so one message is received
            // in several of them: its counts are added up and its slowest delivery is the largest
            // of the workers' values.
            deliveriesByKey[it.key()] += it->count;
            qint64 &slowest = slowestDeliveryNsByKey[it.key()];
            slowest = std::max(slowest, it->maxLatencyNs);
        }
        sentMessages.insert(worker->sentMessages());
    }
    // Where in the sending the tail lies: the slowest delivery of each message, by when it was sent.
    constexpr qint64 kSliceNs = 5'000'000'000;
    std::vector<std::vector<quint32>> slowestBySlice;
    for (auto it = sentMessages.cbegin(); it != sentMessages.cend(); ++it) {
        // A message sent 12.3 s after the start falls into slice 2, which covers 10 to 15 s. The
        // lower bound of 0 keeps a send time before the planned start from giving a negative
        // index.
        const qint64 slice = std::max<qint64>(it->sendNs - plan.sendStartNs, 0) / kSliceNs;
        // The hash yields the messages in no order of time, so the list grows to whatever slice
        // turns up; slices without a message stay empty.
        if (slowestBySlice.size() <= size_t(slice))
            slowestBySlice.resize(size_t(slice) + 1);
        // A message without any delivery enters as 0 here. The slices show how slow the deliveries
        // were, and the missing ones are counted in messagesShort below.
        slowestBySlice[size_t(slice)].push_back(quint32(slowestDeliveryNsByKey.value(it.key()) / 1000));
    }
    if (!o.timeline.isEmpty())
        writeTimeline(o.timeline, sentMessages, slowestDeliveryNsByKey, plan.sendStartNs);
    int messagesShort = 0, messagesOver = 0, notStored = 0, storedTwice = 0, wrongRoom = 0;
    for (auto it = sentMessages.cbegin(); it != sentMessages.cend(); ++it) {
        // Everyone in the room who logged in well-behaved, less the sender: 25 sessions make 24
        // deliveries. The bound keeps an uncounted room at 0 instead of -1.
        const int expected = std::max(plan.roomSessions[size_t(it->roomSlot)] - 1, 0);
        const int got = deliveriesByKey.value(it.key());
        // Short and over are counted per message because a total would let them cancel out: with
        // 24 expected, one message delivered 23 times and another 25 times add up to the right 48.
        messagesShort += got < expected;
        messagesOver += got > expected;
        const int copies = stored.countByKey.value(it.key());
        notStored += copies == 0;
        // Counts messages, not surplus copies: one stored three times adds 1.
        storedTwice += copies > 1;
        wrongRoom += copies > 0 && stored.roomByKey.value(it.key()) != plan.roomIds[size_t(it->roomSlot)];
    }
    // Merges the workers' figures. The role and kind enums serve as array indexes up to their
    // Count value, counters are added, and longest answer times are combined by maximum. A counter
    // newly added to Figures has to be added here too, or the report shows 0 for it.
    MisbehavingWorker::Figures figures;
    for (const auto &worker : bad) {
        const MisbehavingWorker::Figures &f = worker->figures();
        for (int r = 0; r < int(MisbehaviourRole::Count); ++r) {
            figures.sessions[size_t(r)] += f.sessions[size_t(r)];
            figures.closedByServer[size_t(r)] += f.closedByServer[size_t(r)];
        }
        figures.greedyRequests += f.greedyRequests;
        figures.stallerPings += f.stallerPings;
        for (int k = 0; k < int(GarbageKind::Count); ++k) {
            auto &to = figures.bursts[size_t(k)];
            const auto &from = f.bursts[size_t(k)];
            to.sent += from.sent;
            to.answered += from.answered;
            to.answeredLate += from.answeredLate;
            to.unanswered += from.unanswered;
            to.closed += from.closed;
            to.maxAnswerNs = std::max(to.maxAnswerNs, from.maxAnswerNs);
        }
        for (int k = 0; k < int(ConnectionGarbage::Count); ++k) {
            auto &to = figures.attempts[size_t(k)];
            const auto &from = f.attempts[size_t(k)];
            to.tried += from.tried;
            to.answered += from.answered;
            to.closed += from.closed;
            to.silent += from.silent;
            to.compressedAnswered += from.compressedAnswered;
        }
        figures.uploadsStarted += f.uploadsStarted;
        figures.chunksAnswered += f.chunksAnswered;
        figures.chunkErrors += f.chunkErrors;
        figures.uploadRefusals += f.uploadRefusals;
        figures.uploadTimeouts += f.uploadTimeouts;
        figures.relogins += f.relogins;
        figures.reloginFailures += f.reloginFailures;
        for (int k = 0; k < int(UploadBreak::Count); ++k)
            figures.breaks[size_t(k)] += f.breaks[size_t(k)];
        for (size_t k = 0; k < kFloodRoles.size(); ++k) {
            auto &to = figures.floods[k];
            const auto &from = f.floods[k];
            to.tried += from.tried;
            to.refused += from.refused;
            to.closed += from.closed;
            to.held += from.held;
            to.pings += from.pings;
            to.answered += from.answered;
            to.unanswered += from.unanswered;
            to.maxAnswerNs = std::max(to.maxAnswerNs, from.maxAnswerNs);
            to.compressedFrames += from.compressedFrames;
            // Percentiles of single workers cannot be combined, so the raw times are collected and
            // the percentile is taken over all of them.
            to.openMsBeforeClose.insert(to.openMsBeforeClose.end(), from.openMsBeforeClose.cbegin(),
                                        from.openMsBeforeClose.cend());
        }
    }

    const double mib = 1048576.0;
    const qint64 sent = sumGood(&LoadWorker::sent);
    const qint64 created = sumGood(&LoadWorker::created);
    const qint64 delivered = sumGood(&LoadWorker::delivered);
    const qint64 expected = sumGood(&LoadWorker::expectedDeliveries);
    std::printf("misbehaving clients: %lld users in %d rooms of up to %d, %lld messages at %g/s from %d well-behaved "
                "sessions, server on CPUs %s\n",
                qlonglong(users.size()), roomCount, roomSize, qlonglong(messages), o.rate, goodCount,
                o.cpus.isEmpty() ? "any" : qPrintable(o.cpus));
    std::printf("  %-44s %lld ok, %lld failed; misbehaving %lld of %lld; %.1f s\n", "logins (well-behaved)",
                sumGood(&LoadWorker::loggedIn), sumGood(&LoadWorker::loginFailed),
                badLogins - sumBad(&MisbehavingWorker::loginFailed), badLogins, loginSeconds);
    std::printf("  %-44s %lld\n", "well-behaved connections lost", sumGood(&LoadWorker::lost));
    // Unanswered is what remains: 6000 sent, 5990 created and 4 refused leave 6. "Not sent" is
    // measured against the planned number of messages.
    std::printf("  %-44s %lld sent, %lld created, %lld refused, %lld unanswered, %lld not sent\n", "messages", sent,
                created, sumGood(&LoadWorker::createRefused), sent - created - sumGood(&LoadWorker::createRefused),
                messages - sent);
    std::printf("  %-44s %lld of %lld expected; %d messages short, %d over\n", "deliveries to well-behaved members",
                delivered, expected, messagesShort, messagesOver);
    // The times go in as microseconds and percentile's result is in milliseconds, so it divides by
    // 1000.
    std::printf("  %-44s %.2f / %.2f / %.2f ms\n", "create-to-delivery p50 / p99 / max",
                percentile(deliveryMicros, 0.5), percentile(deliveryMicros, 0.99), percentile(deliveryMicros, 1.0));
    QStringList slices;
    for (const std::vector<quint32> &slice : slowestBySlice)
        slices.append(QString::number(percentile(slice, 0.99), 'f', 0));
    std::printf("  %-44s %s ms\n", "slowest delivery per message, p99 per 5 s",
                qPrintable(slices.join(QStringLiteral(" / "))));
    if (stored.readable)
        std::printf("  %-44s %lld of %lld; %d missing, %d twice, %d in another room\n", "stored in the database",
                    qlonglong(sentMessages.size() - notStored), qlonglong(sentMessages.size()), notStored,
                    storedTwice, wrongRoom);
    else
        std::printf("  %-44s not readable: %s\n", "stored in the database", qPrintable(stored.error));
    std::printf("  %-44s %s during the run, %s afterwards (%.1f ms for a new login and a request); exit %s\n",
                "server", aliveAfter ? "alive" : "ENDED", answerMs >= 0 ? "answered" : "DID NOT ANSWER", answerMs,
                cleanExit ? "clean" : qPrintable(QStringLiteral("status %1 code %2")
                                                     .arg(int(server.exitStatus()))
                                                     .arg(server.exitCode())));
    std::printf("  %-44s %.0f / %.0f / %.0f / %.0f MiB (peak - logged in: %.0f MiB)\n",
                "server RSS start / logged in / peak / end", double(started.rssBytes) / mib,
                double(loggedIn.rssBytes) / mib, double(peakRss) / mib, double(end.rssBytes) / mib,
                double(peakRss - loggedIn.rssBytes) / mib);
    std::printf("  %-44s %.1f s main, %.1f s all over %.1f s; waited %.1f s for a CPU\n", "server CPU while sending",
                sendEnd.mainThreadCpuSeconds - sendStart.mainThreadCpuSeconds,
                sendEnd.totalCpuSeconds - sendStart.totalCpuSeconds, sendSeconds,
                ServerProbe::waitSecondsBetween(sendStart, sendEnd));
    std::printf("  %-44s %d at the peak\n", "server connections established", peakServerSockets);
    // The growth is scaled to a minute: 600 KiB in 90 s print as 400. The lower bound of one
    // second avoids dividing by nearly 0. The four counts are taken over the whole log, from the
    // server's start.
    std::printf("  %-44s %.0f KiB per minute; out-buffer give-ups %d, compressed refused %d, wrong checksums %d, "
                "bad lengths %d\n",
                "server log while misbehaving", double(logBytes) / 1024.0 * 60.0 / std::max(sendSeconds, 1.0),
                countInLog(log, "m_outBuffer is full"), countInLog(log, "Compressed NetworkMessage refused"),
                countInLog(log, "Wrong checksum"), countInLog(log, "Invalid dataLength"));
    std::printf("  stalled connections given up by the server (from its side), after they stopped reading:\n");
    for (const MisbehaviourRole role :
         {MisbehaviourRole::SilentStaller, MisbehaviourRole::PingingStaller, MisbehaviourRole::GreedyStaller}) {
        std::vector<quint32> after;
        int total = 0;
        for (const Stall &stall : std::as_const(stalls)) {
            if (stall.role != role)
                continue;
            // Counts the connections that were seen to stall, which can be fewer than the sessions
            // given this role, for instance when a login failed.
            ++total;
            // Stored in microseconds, as percentile expects: a connection given up after 45 s is
            // 45,000,000 here, percentile makes 45,000 ms of it, and the division when printing
            // gives 45.0 s.
            if (stall.droppedNs != 0)
                after.push_back(quint32((stall.droppedNs - stall.stalledNs) / 1000));
        }
        std::printf("    %-42s %d of %d, after %.1f s (p50) to %.1f s (max); %d seen by the client\n",
                    misbehaviourRoleName(role), int(after.size()), total, percentile(after, 0.5) / 1000,
                    percentile(after, 1.0) / 1000, figures.closedByServer[size_t(role)]);
    }
    std::printf("    %-42s %lld requests, %lld pings\n", "sent while not reading", figures.greedyRequests,
                figures.stallerPings);
    std::printf("  garbage on logged-in sessions (%d; %d ended by the server), then a ping:\n",
                figures.sessions[size_t(MisbehaviourRole::GarbageSession)],
                figures.closedByServer[size_t(MisbehaviourRole::GarbageSession)]);
    for (int k = 0; k < int(GarbageKind::Count); ++k) {
        const auto &burst = figures.bursts[size_t(k)];
        std::printf("    %-42s %lld sent: %lld answered (max %.0f ms), %lld only after more bytes, %lld never, "
                    "%lld closed\n",
                    garbageKindName(GarbageKind(k)), burst.sent, burst.answered, double(burst.maxAnswerNs) / 1e6,
                    burst.answeredLate, burst.unanswered, burst.closed);
    }
    std::printf("  garbage connections without login (%d):\n",
                figures.sessions[size_t(MisbehaviourRole::GarbageConnection)]);
    for (int k = 0; k < int(ConnectionGarbage::Count); ++k) {
        const auto &attempt = figures.attempts[size_t(k)];
        // The text made by qPrintable lives in a temporary until the end of the statement, so it
        // has to be built within the call and not kept in a pointer beforehand.
        std::printf("    %-42s %lld tried: %lld answered, %lld closed by the server, %lld neither in %.0f s%s\n",
                    connectionGarbageName(ConnectionGarbage(k)), attempt.tried, attempt.answered, attempt.closed,
                    attempt.silent, double(settings.answerTimeoutNs) / 1e9,
                    attempt.compressedAnswered > 0 ? qPrintable(QStringLiteral("; compressed ping answered %1 times")
                                                                   .arg(attempt.compressedAnswered))
                                                   : "");
    }
    std::printf("  broken uploads (%d sessions): %lld attachments started, %lld chunks answered, %lld chunk errors, "
                "%lld refused, %lld timed out; %lld logins again (%lld failed)\n",
                figures.sessions[size_t(MisbehaviourRole::Uploader)], figures.uploadsStarted, figures.chunksAnswered,
                figures.chunkErrors, figures.uploadRefusals, figures.uploadTimeouts, figures.relogins,
                figures.reloginFailures);
    for (int k = 0; k < int(UploadBreak::Count); ++k)
        std::printf("    %-42s %lld\n", uploadBreakName(UploadBreak(k)), figures.breaks[size_t(k)]);
    std::printf("  floods without login, from %s on (what the server did with each connection):\n",
                o.floodSource.isEmpty() ? "127.0.0.1" : qPrintable(o.floodSource));
    for (size_t k = 0; k < kFloodRoles.size(); ++k) {
        const auto &flood = figures.floods[k];
        // floods is indexed by the position in kFloodRoles, sessions by the role itself. A kind
        // switched off with a count of 0 gets no line.
        const int count = figures.sessions[size_t(kFloodRoles[k])];
        if (count == 0)
            continue;
        // The open times are in milliseconds and percentile divides by 1000, so its result is
        // already in seconds, unlike the stall times above, which need a second division.
        std::printf("    %-42s %d: %lld tried, %lld refused, %lld closed after %.1f s (p50) to %.1f s (max), "
                    "%lld held at the end",
                    misbehaviourRoleName(kFloodRoles[k]), count, flood.tried, flood.refused, flood.closed,
                    percentile(flood.openMsBeforeClose, 0.5), percentile(flood.openMsBeforeClose, 1.0), flood.held);
        if (flood.pings > 0)
            std::printf("; pings %lld: %lld answered (max %.0f ms), %lld not in %.0f s", flood.pings, flood.answered,
                        double(flood.maxAnswerNs) / 1e6, flood.unanswered, double(settings.answerTimeoutNs) / 1e9);
        if (flood.compressedFrames > 0)
            std::printf("; %lld compressed frames", flood.compressedFrames);
        std::printf("\n");
    }
    if (stored.readable) {
        QStringList states;
        // The map is sorted by key, so the states are printed in ascending order.
        for (auto it = stored.attachmentsByState.cbegin(); it != stored.attachmentsByState.cend(); ++it)
            states.append(QStringLiteral("state %1: %2").arg(it.key()).arg(it.value()));
        std::printf("    %-42s %s\n", "attachments stored", qPrintable(states.join(QStringLiteral(", "))));
    }
    // The context is reference-counted: this gives up main's own reference, and an SSL object that
    // a worker still holds until the end of main keeps the context alive.
    SSL_CTX_free(context);

    // All of it has to hold at once. Each planned message must have been sent, created, delivered
    // to every expected member and stored once in its room, and the server must have answered and
    // ended cleanly. Surplus deliveries are reported but do not fail the run, and neither do the
    // misbehaving sessions' own failures.
    const bool nothingLost = sumGood(&LoadWorker::loginFailed) == 0 && sumGood(&LoadWorker::lost) == 0
        && sent == messages && created == sent && delivered >= expected && messagesShort == 0 && stored.readable
        && notStored == 0 && storedTwice == 0 && wrongRoom == 0 && aliveAfter && answerMs >= 0 && cleanExit;
    std::printf("  %-44s %s\n", "verdict", nothingLost ? "nothing lost" : "LOST OR FAILED");
    return nothingLost ? 0 : 3;
}

// The load tool: the real server program under many clients on 127.0.0.1, as its operators would run it.
//
// It starts the server on a prepared storage folder (pinned to the given CPUs with taskset), logs the
// administrator in, reads the users, puts them into public rooms of a given size, then logs every user in on a
// TLS connection of its own (the clients are spread over a few threads, each with one epoll set). After a quiet
// window that measures the idle cost, the sessions send messages at a given rate, each from a member into its
// room, and set read marks for what they received. For every message and every member but its author, the time
// from the create request to the arrival of the event is taken; the server's CPU time (main thread and all
// threads) and resident set are read from /proc around the phases. One summary table on standard output, and with
// --csv a line of figures appended to a file.
//
// The users are those of a test-data database (test_data_run_bench --keep-database), whose generated accounts
// have their character's name as password: the user name without its trailing digits. --user-password gives one
// password for all instead.
//
//   server_load --server build/rel/zuredu_dovado/zuredu_dovado_app/zuredu_dovado --storage DIR
//               [--sessions 10000] [--room-size 50] [--rate 1000] [--duration 60] [--messages N] ...
//
// Every loop is bounded: the logins, the sending and the wait for the last deliveries each have a time limit.

#include "admin_client.h"
#include "load_worker.h"
#include "server_probe.h"
#include "tls_bench_clients.h"

#include "add_user_to_public_room_request.h"
#include "create_public_room_request.h"
#include "create_public_room_response.h"
#include "users_by_user_ids_request.h"
#include "users_by_user_ids_response.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <openssl/ssl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/resource.h>

using namespace client_server_protocol;

namespace {

struct Options
{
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
    qint64 messages = 0;
    int workers = 0;
    int loginWindow = 0;
    double loginTimeout = 0;
    double readMarkInterval = 0;
    double pingInterval = 0;
    double idleWindow = 0;
    double drain = 0;
};

struct LoadUser
{
    qint64 id = -1;
    QString name;
};

QString passwordOf(const Options &options, const QString &userName)
{
    if (!options.userPassword.isEmpty())
        return options.userPassword;
    static const QRegularExpression trailingDigits(QStringLiteral("\\d+$"));
    return QString(userName).remove(trailingDigits);
}

double percentile(std::vector<quint32> &values, double fraction)
{
    if (values.empty())
        return 0;
    const size_t rank = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    std::nth_element(values.begin(), values.begin() + qsizetype(rank), values.end());
    return double(values[rank]) / 1000.0;
}

double maxOf(const std::vector<quint32> &values)
{
    return values.empty() ? 0 : double(*std::max_element(values.begin(), values.end())) / 1000.0;
}

void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void say(const char *format, auto... args)
{
    std::fprintf(stderr, format, args...);
    std::fputc('\n', stderr);
}

// The users the administrator can see, read by id in chunks until enough ordinary active ones are found or a run
// of ids holds none.
QList<LoadUser> readUsers(AdminClient &admin, int wanted)
{
    constexpr qint64 kChunk = 1000;
    QList<LoadUser> users;
    int emptyChunks = 0;
    for (qint64 first = 1; users.size() < wanted && emptyChunks < 3 && first < 100LL * wanted + 10000;
         first += kChunk) {
        QList<qint64> ids;
        for (qint64 id = first; id < first + kChunk; ++id)
            ids.append(id);
        const auto answer =
            std::dynamic_pointer_cast<UsersByUserIdsResponse>(admin.call(UsersByUserIdsRequest(admin.nextRequestId(), ids)));
        if (!answer)
            break;
        const QList<::User> &found = answer->users().users();
        emptyChunks = found.isEmpty() ? emptyChunks + 1 : 0;
        for (const ::User &user : found) {
            if (!user.isAdmin() && user.status() == UserStatus::Active && users.size() < wanted)
                users.append(LoadUser{user.userId(), user.userName()});
        }
    }
    return users;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs the server program under many TLS clients."));
    parser.addHelpOption();
    QList<QPair<QCommandLineOption, QString *>> texts;
    QList<QPair<QCommandLineOption, double *>> numbers;
    Options o;
    const auto text = [&](const char *name, QString *target, const char *fallback, const char *help) {
        texts.append({QCommandLineOption(QLatin1String(name), QLatin1String(help), QStringLiteral("value"),
                                         QLatin1String(fallback)),
                      target});
        parser.addOption(texts.last().first);
    };
    const auto number = [&](const char *name, double *target, const char *fallback, const char *help) {
        numbers.append({QCommandLineOption(QLatin1String(name), QLatin1String(help), QStringLiteral("n"),
                                           QLatin1String(fallback)),
                        target});
        parser.addOption(numbers.last().first);
    };
    double sessions = 0, roomSize = 0, messages = 0, workers = 0, loginWindow = 0;
    text("server", &o.server, "", "The server program.");
    text("storage", &o.storage, "", "The server's storage folder, with its database (used as it is).");
    text("cpus", &o.cpus, "0,1", "The CPUs the server runs on (taskset -c); empty: not pinned.");
    text("admin", &o.adminName, "admin", "The administrator's name.");
    text("admin-password", &o.adminPassword, "qevur", "The administrator's password.");
    text("user-password", &o.userPassword, "", "One password for every user (default: the name without digits).");
    text("csv", &o.csv, "", "A file to which a line of figures is appended.");
    text("label", &o.label, "", "A name for the run in the CSV line.");
    text("server-log", &o.serverLog, "", "Where the server's output goes (default: a temporary file).");
    number("sessions", &sessions, "10000", "Sessions (users) to log in.");
    number("room-size", &roomSize, "50", "Members per room.");
    number("rate", &o.rate, "1000", "Messages per second, all rooms together.");
    number("duration", &o.duration, "60", "Seconds of sending.");
    number("messages", &messages, "0", "Messages to send (default: rate x duration).");
    number("workers", &workers, "4", "Client threads.");
    number("login-window", &loginWindow, "64", "Logins in flight at once, all threads together.");
    number("login-timeout", &o.loginTimeout, "300", "Seconds a login may take.");
    number("read-mark-interval", &o.readMarkInterval, "10", "Seconds between a session's read marks; 0: none.");
    number("ping-interval", &o.pingInterval, "30", "Seconds between a session's pings.");
    number("idle-window", &o.idleWindow, "10", "Seconds of quiet before sending, to measure the idle cost.");
    number("drain", &o.drain, "15", "Seconds to wait for the last deliveries after the last send.");
    parser.process(app);
    for (const auto &[option, target] : texts)
        *target = parser.value(option);
    for (const auto &[option, target] : numbers)
        *target = parser.value(option).toDouble();
    o.sessions = int(sessions);
    o.roomSize = std::max(1, int(roomSize));
    o.workers = std::clamp(int(workers), 1, 64);
    o.loginWindow = std::max(1, int(loginWindow));
    o.messages = messages > 0 ? qint64(messages) : qint64(o.rate * o.duration);
    if (o.server.isEmpty() || o.storage.isEmpty() || o.sessions <= 0 || o.rate <= 0) {
        say("--server, --storage, a positive --sessions and --rate are needed (see --help)");
        return 2;
    }
    raiseDescriptorLimit();

    // ---- The server -----------------------------------------------------------------------------------------
    QTemporaryDir work;
    const QString serverLog = o.serverLog.isEmpty() ? work.filePath(QStringLiteral("server.log")) : o.serverLog;
    const quint16 port = tls_bench::freePort();
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.setStandardOutputFile(serverLog);
    // A tool that is stopped takes its server with it.
    server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QStringList serverArguments{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                                QStringLiteral("--storage-dir"), o.storage};
    if (o.cpus.isEmpty()) {
        server.start(o.server, serverArguments);
    } else {
        // taskset runs the program in its own place, so the process id stays the server's.
        server.start(QStringLiteral("taskset"), QStringList{QStringLiteral("-c"), o.cpus, o.server} + serverArguments);
    }
    if (!server.waitForStarted(10000)) {
        say("the server did not start: %s", qPrintable(server.errorString()));
        return 1;
    }
    const qint64 pid = server.processId();
    const auto stopServer = [&server] {
        if (server.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(server.processId()), SIGTERM);
        if (!server.waitForFinished(60000))
            server.kill();
        server.waitForFinished(5000);
    };
    const ServerProbe probe(pid);

    SSL_CTX *context = tls_bench::clientContext(true);
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);

    AdminClient admin;
    QString error;
    {
        const QDeadlineTimer deadline(120000);
        bool ready = false;
        while (!ready && !deadline.hasExpired() && server.state() == QProcess::Running) {
            if (tls_bench::canConnect(port))
                ready = admin.connectAndLogin(context, port, o.adminName, o.adminPassword, 30000, &error);
            else
                QThread::msleep(100);
        }
        if (!ready) {
            say("the administrator could not log in: %s (server log %s)", qPrintable(error), qPrintable(serverLog));
            stopServer();
            return 1;
        }
    }
    const ServerProbe::Reading started = probe.read();

    // ---- Users and rooms ------------------------------------------------------------------------------------
    const QList<LoadUser> users = readUsers(admin, o.sessions);
    if (users.size() < o.sessions)
        say("only %lld users found; running with them", qlonglong(users.size()));
    if (users.isEmpty()) {
        stopServer();
        return 1;
    }
    const int roomCount = int((users.size() + o.roomSize - 1) / o.roomSize);
    LoadPlan plan;
    plan.port = port;
    plan.workers = o.workers;
    plan.loginWindow = std::max(1, o.loginWindow / o.workers);
    plan.loginTimeoutNs = qint64(o.loginTimeout * 1e9);
    plan.pingIntervalNs = qint64(o.pingInterval * 1e9);
    plan.readMarkIntervalNs = qint64(o.readMarkInterval * 1e9);
    plan.messageCount = o.messages;
    plan.messagePeriodNs = qint64(1e9 / o.rate);

    QElapsedTimer setUpClock;
    setUpClock.start();
    const QString runName = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    plan.roomIds.assign(size_t(roomCount), -1);
    for (int room = 0; room < roomCount; ++room) {
        const auto answer = std::dynamic_pointer_cast<CreatePublicRoomResponse>(admin.call(
            CreatePublicRoomRequest(admin.nextRequestId(), QStringLiteral("load %1 %2").arg(runName).arg(room))));
        if (!answer || answer->error().errorCode() != 0) {
            say("room %d could not be created", room);
            stopServer();
            return 1;
        }
        plan.roomIds[size_t(room)] = answer->createdRoomId();
    }
    int refusedMembers = 0;
    const bool added = admin.pipeline(
        int(users.size()), 100,
        [&](int i) {
            return std::make_unique<AddUserToPublicRoomRequest>(admin.nextRequestId(), users.at(i).id,
                                                                plan.roomIds[size_t(i / o.roomSize)]);
        },
        [&](int, const Response *answer) { refusedMembers += !answer || answer->error().errorCode() != 0; });
    if (!added || refusedMembers > 0)
        say("%d members could not be added", refusedMembers);
    say("%d rooms of up to %d members set up in %.1f s", roomCount, o.roomSize, double(setUpClock.elapsed()) / 1000);
    admin.close();

    // ---- Logins ---------------------------------------------------------------------------------------------
    std::vector<std::unique_ptr<LoadWorker>> workerList;
    for (int w = 0; w < o.workers; ++w)
        workerList.push_back(std::make_unique<LoadWorker>(w, &plan, context));
    for (qsizetype i = 0; i < users.size(); ++i) {
        workerList[size_t(i % o.workers)]->addSession(users.at(i).name, passwordOf(o, users.at(i).name),
                                                      int(i / o.roomSize));
    }
    const auto sum = [&workerList](auto member) {
        qint64 total = 0;
        for (const auto &worker : workerList)
            total += (worker.get()->*member).load(std::memory_order_acquire);
        return total;
    };
    const ServerProbe::Reading beforeLogins = probe.read();
    QElapsedTimer loginClock;
    loginClock.start();
    for (const auto &worker : workerList)
        worker->start();
    qint64 lastReport = 0;
    while (sum(&LoadWorker::loginsDone) < users.size() && server.state() == QProcess::Running
           && loginClock.elapsed() < qint64(o.loginTimeout * 1000) + 60000) {
        QThread::msleep(100);
        if (loginClock.elapsed() - lastReport >= 10000) {
            lastReport = loginClock.elapsed();
            say("[%5.0f s] logged in %lld, failed %lld", double(lastReport) / 1000, sum(&LoadWorker::loggedIn),
                sum(&LoadWorker::loginFailed));
        }
    }
    const double loginSeconds = double(loginClock.elapsed()) / 1000;
    const ServerProbe::Reading afterLogins = probe.read();
    plan.roomSessions.assign(size_t(roomCount), 0);
    if (sum(&LoadWorker::loginsDone) == users.size()) {
        for (const auto &worker : workerList) {
            for (const int slot : worker->loggedInRoomSlots())
                ++plan.roomSessions[size_t(slot)];
        }
    }

    // ---- The idle window, then the messages -----------------------------------------------------------------
    plan.phase.store(LoadPhase::Idle, std::memory_order_release);
    const ServerProbe::Reading idleStart = probe.read();
    QThread::msleep(ulong(o.idleWindow * 1000));
    const ServerProbe::Reading idleEnd = probe.read();
    const qint64 logBytesBefore = QFileInfo(serverLog).size();

    plan.sendStartNs = loadNowNs() + 100'000'000;
    const ServerProbe::Reading sendStart = probe.read();
    plan.phase.store(LoadPhase::Send, std::memory_order_release);
    QElapsedTimer sendClock;
    sendClock.start();
    qint64 peakRss = sendStart.rssBytes;
    const qint64 sendLimitMs = qint64(double(o.messages) / o.rate * 1000) + 100;
    lastReport = 0;
    while (sendClock.elapsed() < sendLimitMs && server.state() == QProcess::Running) {
        QThread::msleep(200);
        peakRss = std::max(peakRss, probe.read().rssBytes);
        if (sendClock.elapsed() - lastReport >= 10000) {
            lastReport = sendClock.elapsed();
            say("[%5.0f s] sent %lld, delivered %lld of %lld, lost %lld", double(lastReport) / 1000,
                sum(&LoadWorker::sent), sum(&LoadWorker::delivered), sum(&LoadWorker::expectedDeliveries),
                sum(&LoadWorker::lost));
        }
    }
    plan.phase.store(LoadPhase::Drain, std::memory_order_release);
    const QDeadlineTimer drainDeadline(qint64(o.drain * 1000));
    while (!drainDeadline.hasExpired() && server.state() == QProcess::Running
           && (sum(&LoadWorker::sent) + sum(&LoadWorker::unsent) < o.messages
               || sum(&LoadWorker::delivered) < sum(&LoadWorker::expectedDeliveries)
               || sum(&LoadWorker::created) + sum(&LoadWorker::createRefused) < sum(&LoadWorker::sent))) {
        QThread::msleep(50);
        peakRss = std::max(peakRss, probe.read().rssBytes);
    }
    const double sendSeconds = double(sendClock.elapsed()) / 1000;
    const ServerProbe::Reading sendEnd = probe.read();
    const qint64 logBytes = QFileInfo(serverLog).size() - logBytesBefore;
    plan.phase.store(LoadPhase::Stop, std::memory_order_release);
    for (const auto &worker : workerList)
        worker->join();
    const bool serverAlive = server.state() == QProcess::Running;
    stopServer();

    // ---- Figures --------------------------------------------------------------------------------------------
    std::vector<quint32> deliveryMicros, createMicros;
    QHash<qint64, LoadWorker::Delivery> deliveries;
    QMap<qint64, LoadWorker::SentMessage> sentMessages;
    for (const auto &worker : workerList) {
        deliveryMicros.insert(deliveryMicros.end(), worker->deliveryMicros().begin(), worker->deliveryMicros().end());
        createMicros.insert(createMicros.end(), worker->createMicros().begin(), worker->createMicros().end());
        for (auto it = worker->deliveries().cbegin(); it != worker->deliveries().cend(); ++it) {
            LoadWorker::Delivery &merged = deliveries[it.key()];
            merged.count += it->count;
            merged.maxLatencyNs = std::max(merged.maxLatencyNs, it->maxLatencyNs);
        }
        for (auto it = worker->sentMessages().cbegin(); it != worker->sentMessages().cend(); ++it)
            sentMessages.insert(it.key(), *it);
    }
    const qint64 sent = sum(&LoadWorker::sent);
    const qint64 createdCount = sum(&LoadWorker::created);
    const double idleSeconds = std::max(o.idleWindow, 1e-3);
    const double idleMainRate = (idleEnd.mainThreadCpuSeconds - idleStart.mainThreadCpuSeconds) / idleSeconds;
    const double idleTotalRate = (idleEnd.totalCpuSeconds - idleStart.totalCpuSeconds) / idleSeconds;
    const double sendMain = sendEnd.mainThreadCpuSeconds - sendStart.mainThreadCpuSeconds;
    const double sendTotal = sendEnd.totalCpuSeconds - sendStart.totalCpuSeconds;
    const double perMessage = createdCount > 0 ? 1000.0 / double(createdCount) : 0;
    const double deliveryP50 = percentile(deliveryMicros, 0.50);
    const double deliveryP99 = percentile(deliveryMicros, 0.99);
    const double deliveryMax = maxOf(deliveryMicros);
    const double createP50 = percentile(createMicros, 0.50);
    const double createP99 = percentile(createMicros, 0.99);
    const double mib = 1024.0 * 1024.0;

    std::printf("server load: %lld sessions in %d rooms of up to %d, %lld messages at %g/s, %d client threads, "
                "server on CPUs %s\n",
                qlonglong(users.size()), roomCount, o.roomSize, qlonglong(o.messages), o.rate, o.workers,
                o.cpus.isEmpty() ? "any" : qPrintable(o.cpus));
    std::printf("  %-38s %s\n", "figure", "value");
    std::printf("  %-38s %lld ok, %lld failed in %.1f s (%.0f/s)\n", "logins", sum(&LoadWorker::loggedIn),
                sum(&LoadWorker::loginFailed), loginSeconds, double(sum(&LoadWorker::loggedIn)) / loginSeconds);
    std::printf("  %-38s %.1f s main thread, %.1f s all threads\n", "server CPU during the logins",
                afterLogins.mainThreadCpuSeconds - beforeLogins.mainThreadCpuSeconds,
                afterLogins.totalCpuSeconds - beforeLogins.totalCpuSeconds);
    std::printf("  %-38s %lld%s\n", "connections lost", sum(&LoadWorker::lost),
                serverAlive ? "" : " (the server ended)");
    std::printf("  %-38s %lld sent, %lld created, %lld refused, %lld unanswered, %lld not sent\n", "messages", sent,
                createdCount, sum(&LoadWorker::createRefused), sent - createdCount - sum(&LoadWorker::createRefused),
                o.messages - sent);
    std::printf("  %-38s %.2f / %.2f / %.2f ms\n", "create response p50 / p99 / max", createP50, createP99,
                maxOf(createMicros));
    std::printf("  %-38s %lld of %lld expected\n", "deliveries", sum(&LoadWorker::delivered),
                sum(&LoadWorker::expectedDeliveries));
    std::printf("  %-38s %.2f / %.2f / %.2f ms\n", "create-to-delivery p50 / p99 / max", deliveryP50, deliveryP99,
                deliveryMax);
    std::printf("  %-38s %lld sent, %lld refused\n", "read-mark requests", sum(&LoadWorker::readMarksSent),
                sum(&LoadWorker::readMarksRefused));
    std::printf("  %-38s %lld\n", "server error events", sum(&LoadWorker::serverErrors));
    std::printf("  %-38s %.1f %% main thread, %.1f %% all threads (of one core)\n", "server CPU idle (baseline)",
                idleMainRate * 100, idleTotalRate * 100);
    std::printf("  %-38s %.2f s main (%.1f %%), %.2f s all (%.1f %%) over %.1f s\n", "server CPU while sending",
                sendMain, sendMain / sendSeconds * 100, sendTotal, sendTotal / sendSeconds * 100, sendSeconds);
    std::printf("  %-38s %.2f s (%.1f %% of the time)\n", "server threads waiting for a CPU",
                ServerProbe::waitSecondsBetween(sendStart, sendEnd),
                ServerProbe::waitSecondsBetween(sendStart, sendEnd) / sendSeconds * 100);
    std::printf("  %-38s %.3f ms main thread, %.3f ms all threads (%.3f / %.3f above idle)\n",
                "server CPU per message", sendMain * perMessage, sendTotal * perMessage,
                (sendMain - idleMainRate * sendSeconds) * perMessage,
                (sendTotal - idleTotalRate * sendSeconds) * perMessage);
    std::printf("  %-38s %.1f / %.1f / %.1f / %.1f MiB (%.1f KiB per session)\n",
                "server RSS start / logged in / peak / end", double(started.rssBytes) / mib,
                double(afterLogins.rssBytes) / mib, double(peakRss) / mib, double(sendEnd.rssBytes) / mib,
                double(afterLogins.rssBytes - started.rssBytes) / 1024.0 / double(std::max<qint64>(sum(&LoadWorker::loggedIn), 1)));
    std::printf("  %-38s %.0f bytes per minute\n", "server log while sending", double(logBytes) * 60.0 / sendSeconds);
    if (o.messages <= 20) {
        for (auto it = sentMessages.cbegin(); it != sentMessages.cend(); ++it) {
            const LoadWorker::Delivery delivery = deliveries.value(it.key());
            std::printf("  message %-30lld %d of %d delivered, last after %.2f ms\n", it.key(), delivery.count,
                        std::max((it->roomSlot >= 0 && it->roomSlot < roomCount ? plan.roomSessions[size_t(it->roomSlot)] : 0) - 1, 0),
                        double(delivery.maxLatencyNs) / 1e6);
        }
    }

    if (!o.csv.isEmpty()) {
        QFile file(o.csv);
        const bool fresh = !file.exists() || file.size() == 0;
        if (file.open(QIODevice::Append | QIODevice::Text)) {
            if (fresh)
                file.write("date,label,sessions,room_size,rate,messages,logins_ok,logins_failed,login_s,lost,sent,"
                           "created,expected,delivered,delivery_p50_ms,delivery_p99_ms,delivery_max_ms,"
                           "create_p50_ms,create_p99_ms,main_cpu_s,total_cpu_s,send_s,main_ms_per_message,"
                           "total_ms_per_message,idle_main_pct,rss_logged_in_mib,rss_peak_mib,log_bytes_per_min,cpu_wait_s\n");
            const QStringList fields{
                QDateTime::currentDateTimeUtc().toString(Qt::ISODate), o.label, QString::number(users.size()),
                QString::number(o.roomSize), QString::number(o.rate), QString::number(o.messages),
                QString::number(sum(&LoadWorker::loggedIn)), QString::number(sum(&LoadWorker::loginFailed)),
                QString::number(loginSeconds, 'f', 1), QString::number(sum(&LoadWorker::lost)), QString::number(sent),
                QString::number(createdCount), QString::number(sum(&LoadWorker::expectedDeliveries)),
                QString::number(sum(&LoadWorker::delivered)), QString::number(deliveryP50, 'f', 2),
                QString::number(deliveryP99, 'f', 2), QString::number(deliveryMax, 'f', 2),
                QString::number(createP50, 'f', 2), QString::number(createP99, 'f', 2),
                QString::number(sendMain, 'f', 2), QString::number(sendTotal, 'f', 2),
                QString::number(sendSeconds, 'f', 1), QString::number(sendMain * perMessage, 'f', 3),
                QString::number(sendTotal * perMessage, 'f', 3), QString::number(idleMainRate * 100, 'f', 1),
                QString::number(double(afterLogins.rssBytes) / mib, 'f', 1), QString::number(double(peakRss) / mib, 'f', 1),
                QString::number(double(logBytes) * 60.0 / sendSeconds, 'f', 0),
                QString::number(ServerProbe::waitSecondsBetween(sendStart, sendEnd), 'f', 2)};
            file.write(fields.join(QLatin1Char(',')).toUtf8() + '\n');
        }
    }
    SSL_CTX_free(context);
    const bool complete = sum(&LoadWorker::loginFailed) == 0 && sum(&LoadWorker::lost) == 0
        && sum(&LoadWorker::delivered) >= sum(&LoadWorker::expectedDeliveries) && createdCount == sent;
    return complete ? 0 : 3;
}

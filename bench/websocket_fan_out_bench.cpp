// How fast one posted message reaches 1,000 browsers that follow its room over their WebSocket event streams.
//
// This process is the server side as the program runs it: the shared-port listener over TLS hands each upgrade to
// the WebSocket server, which authenticates it by its session cookie and keeps a connection bound to the session;
// the engine runs over a real SQLite file of 1,001 users who are all members of one public room. The browsers are
// Python processes (websocket_fan_out_clients.py, python3-websockets), each holding a share of the streams, so
// that the clients' own work is spread over several processes as it is over several machines.
//
// Each round the author's message is created through the engine, as a request handler creates it; the WebSocket
// server works out the recipients and builds and queues every connection's events inside that call, and the event
// loop then writes them out. The text of
// the message carries the post time, and each client measures the time from the post to its receipt of the
// TextMessagesCreated event on the same clock. Printed: the delivery time over all streams and rounds (median,
// p99, maximum) and the main thread's time inside the post (building and queueing every connection's events).
//
// Usage: websocket_fan_out_bench [streams [rounds [client processes]]]; defaults 1000, 30, 8. Build it in a
// Release tree.
#include "bench_server.h"
#include "bench_support.h"
#include "engine.h"
#include "engine_population.h"
#include "server_event_dispatcher.h"
#include "tcp_listener.h"
#include "text_message_engine.h"
#include "web_layer_parts.h"
#include "zuredu_dovado.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace bench_support {
void runCleanUps();
}

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Runs the event loop until the predicate holds; false after the time limit.
bool waitFor(const std::function<bool()> &predicate, int msec = 120000)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > msec)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// One Python client process and the report lines it has printed so far.
struct ClientProcess {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray pending;
    QList<QByteArray> lines;

    void read()
    {
        pending += process->readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            lines.append(pending.left(end));
            pending.remove(0, end + 1);
        }
    }
};

double percentile(std::vector<double> sorted, double fraction)
{
    std::sort(sorted.begin(), sorted.end());
    const size_t index = std::min(sorted.size() - 1, size_t(fraction * double(sorted.size() - 1) + 0.5));
    return sorted[index];
}

int run(int streams, int rounds, int processCount)
{
    bench_population::EngineDatabase &database = bench_server::keptDatabase(QStringLiteral("websocket_fan_out.db"));
    const QList<qint64> userIds = database.addUsers(streams + 1, -1);
    const qint64 roomId = database.addRoomOfAll(userIds);
    Engine *engine = database.startEngine();

    // The server restores its saved sessions on its first turns.
    ZureduDovado *server = bench_server::startServer(database, engine);
    TcpListener *listener = bench_server::startTlsListener(database, server);
    if (!listener)
        return 2;
    const web_layer_parts::WebSocketStreams webSocketStreams(server, listener);

    // The first user writes; every other one follows the room from a browser.
    QFile ids(database.filePath(QStringLiteral("session_ids.txt")));
    if (!ids.open(QIODevice::WriteOnly))
        return 2;
    for (int i = 1; i <= streams; ++i) {
        ids.write(bench_server::createWebSession(server, userIds.at(i)).toHex() + '\n');
    }
    ids.close();

    std::vector<ClientProcess> clients(static_cast<size_t>(processCount));
    for (int p = 0; p < processCount; ++p) {
        const int first = streams * p / processCount;
        const int count = streams * (p + 1) / processCount - first;
        clients[size_t(p)].process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList command{QStringLiteral("/usr/bin/python3"), QStringLiteral(TESMAR_WEBSOCKET_FAN_OUT_CLIENTS),
                            QString::number(listener->serverPort()), ids.fileName(), QString::number(first),
                            QString::number(count)};
        // The browsers on CPUs of their own, when asked, so that the server's pinned cores are the server's.
        const QString clientCpus = qEnvironmentVariable("TESMAR_FAN_OUT_CLIENT_CPUS");
        if (!clientCpus.isEmpty())
            command = QStringList{QStringLiteral("/usr/bin/taskset"), QStringLiteral("-c"), clientCpus} + command;
        clients[size_t(p)].process->start(command.first(), command.mid(1));
    }
    const auto allReported = [&clients](const QByteArray &prefix) {
        for (ClientProcess &client : clients) {
            client.read();
            if (std::none_of(client.lines.cbegin(), client.lines.cend(),
                             [&prefix](const QByteArray &line) { return line.startsWith(prefix); })) {
                return false;
            }
        }
        return true;
    };
    if (!waitFor([&] { return allReported("READY") && webSocketStreams.count() == streams; })) {
        std::fprintf(stderr, "the streams did not open: %lld of %d\n",
                     static_cast<long long>(webSocketStreams.count()), streams);
        return 3;
    }

    const int warmUpRounds = 3;
    std::vector<double> deliveryUs;
    std::vector<double> postUs;
    std::vector<double> postCpuUs;
    for (int round = 0; round < warmUpRounds + rounds; ++round) {
        QElapsedTimer inPost;
        inPost.start();
        const double cpuBefore = bench_support::threadCpuSeconds();
        engine->textMessageEngine()
            ->createTextMessageFromFields(userIds.first(), roomId, 0, TextMessageType::Regular,
                                          TextMarkupType::TextPlain, QStringLiteral("%1 %2").arg(round).arg(nowNs()),
                                          TextMessageProperties())
            .refusal()
            .log();
        const double postTimeUs = double(inPost.nsecsElapsed()) / 1000.0;
        const double postCpuTimeUs = (bench_support::threadCpuSeconds() - cpuBefore) * 1e6;
        const QByteArray roundLine = "ROUND " + QByteArray::number(round) + ' ';
        if (!waitFor([&] { return allReported(roundLine); })) {
            std::fprintf(stderr, "round %d was not delivered to every stream\n", round);
            return 3;
        }
        if (round < warmUpRounds)
            continue;
        postUs.push_back(postTimeUs);
        postCpuUs.push_back(postCpuTimeUs);
        for (ClientProcess &client : clients) {
            for (const QByteArray &line : std::as_const(client.lines)) {
                if (!line.startsWith(roundLine))
                    continue;
                const QList<QByteArray> fields = line.split(' ');
                for (qsizetype i = 2; i < fields.size(); ++i)
                    deliveryUs.push_back(fields.at(i).toDouble());
            }
        }
    }
    for (ClientProcess &client : clients) {
        client.process->kill();
        client.process->waitForFinished(10000);
    }

    std::printf("WebSocket fan-out: %d streams over TLS, %d client processes, %d rounds (after %d warm-up rounds)\n",
                streams, processCount, rounds, warmUpRounds);
    std::printf("  delivery from post to receipt: median %.1f ms, p99 %.1f ms, max %.1f ms (%zu receipts)\n",
                percentile(deliveryUs, 0.5) / 1000, percentile(deliveryUs, 0.99) / 1000,
                percentile(deliveryUs, 1.0) / 1000, deliveryUs.size());
    std::printf("  main thread inside the post (events built and queued for every stream): median %.1f ms, "
                "max %.1f ms\n",
                percentile(postUs, 0.5) / 1000, percentile(postUs, 1.0) / 1000);
    // The wall time above also holds the waits: for the database's commit on the disk, and for a CPU while the
    // server's other threads have both.
    std::printf("  main thread's CPU inside the post: median %.1f ms, max %.1f ms\n", percentile(postCpuUs, 0.5) / 1000,
                percentile(postCpuUs, 1.0) / 1000);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    chooseServerEventDispatcher(); // as the server program does
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    bool ok = true;
    const int streams = arguments.size() > 0 ? arguments.at(0).toInt(&ok) : 1000;
    const int rounds = ok && arguments.size() > 1 ? arguments.at(1).toInt(&ok) : 30;
    const int processes = ok && arguments.size() > 2 ? arguments.at(2).toInt(&ok) : 8;
    if (!ok || streams <= 0 || rounds <= 0 || processes <= 0 || processes > streams) {
        std::fprintf(stderr, "usage: %s [streams [rounds [client processes]]]\n", argv[0]);
        return 1;
    }
    const int result = run(streams, rounds, processes);
    bench_support::runCleanUps();
    return result;
}

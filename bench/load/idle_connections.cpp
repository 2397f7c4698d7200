// What idle client connections cost the real server program: it starts the server on a storage folder (pinned to
// the given CPUs with taskset), opens --connections TLS connections to it, a window of them in flight at a time;
// each completes the TLS handshake and the protocol handshake (a desktop client's handshake request, answered by
// the server's handshake response) and then only pings, as a client that never logs in would. It reports:
//   - the server's CPU time while the connections were made, per connection (TLS and protocol handshake);
//   - the growth of the server's resident set between a settled server before and after, per connection;
//   - the server's CPU while the connections idle (their pings and timers);
//   - what the server gives back once they are closed again.
//
//   idle_connections --server build/rel/zuredu_dovado/zuredu_dovado_app/zuredu_dovado --storage DIR
//                    [--connections 10000] [--cpus 2,3] [--idle-window 20]
//
// Every phase has a time limit; the exit code is 0 only when every connection completed both handshakes and none
// was lost while idle.

#include "load_connection.h"
#include "load_report.h"
#include "load_server.h"
#include "server_probe.h"
#include "tls_bench_clients.h"

#include "handshake_request.h"
#include "handshake_response.h"
#include "network_message.h"
#include "tcp_ping_request.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <openssl/ssl.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/epoll.h>
#include <vector>

using namespace client_server_protocol;

namespace {

// The protocol version of a current desktop client.
constexpr qint32 kProtocolVersion = 21;

// 127.0.0.2, and how many connections come from each local address.
constexpr quint32 kFirstSourceHost = 0x7f000002;
constexpr int kConnectionsPerSource = 200;

double mib(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// The connections of the run, driven by one epoll set on this thread.
class IdleClients
{
public:
    enum class Stage { Waiting, Connecting, Handshake, Idle, Failed, Lost };
    struct Client
    {
        Stage stage = Stage::Waiting;
        LoadConnection connection;
        qint64 nextPingMs = 0;
        // The local address it connects from (host order).
        quint32 sourceHost = 0;
    };

    IdleClients(SSL_CTX *context, quint16 port, int count, qint64 pingIntervalMs)
        : m_context(context)
        , m_port(port)
        , m_pingIntervalMs(pingIntervalMs)
        , m_epoll(::epoll_create1(EPOLL_CLOEXEC))
    {
        m_clients.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            m_clients.push_back(std::make_unique<Client>());
            // The server lets one peer address hold at most 256 connections that have not logged in, and these
            // never log in: they come from 127.0.0.2 on, kConnectionsPerSource from each.
            m_clients.back()->sourceHost = kFirstSourceHost + quint32(i / kConnectionsPerSource);
        }
        m_clock.start();
    }

    ~IdleClients() { ::close(m_epoll); }

    int count(Stage stage) const
    {
        int n = 0;
        for (const auto &client : m_clients)
            n += client->stage == stage ? 1 : 0;
        return n;
    }

    // Opens the connections, at most `window` in their handshakes at once, until every one is idle or failed or
    // the time is up.
    void connectAll(int window, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        size_t next = 0;
        while (!deadline.hasExpired()) {
            while (next < m_clients.size() && m_inFlight < window)
                start(m_clients[next++].get());
            if (next == m_clients.size() && m_inFlight == 0)
                return;
            turn(100);
        }
        for (const auto &client : m_clients) {
            if (client->stage == Stage::Waiting || client->stage == Stage::Connecting
                || client->stage == Stage::Handshake)
                end(client.get(), Stage::Failed);
        }
    }

    // Keeps the idle connections alive for the time.
    void idle(int milliseconds)
    {
        const QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired())
            turn(100);
    }

    void closeAll()
    {
        for (const auto &client : m_clients) {
            if (client->connection.fd() >= 0)
                ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, client->connection.fd(), nullptr);
            client->connection.close();
        }
    }

private:
    void start(Client *client)
    {
        if (!client->connection.open(m_context, m_port, client->sourceHost)) {
            client->stage = Stage::Failed;
            return;
        }
        client->stage = Stage::Connecting;
        ++m_inFlight;
        epoll_event event{};
        event.events = EPOLLIN | EPOLLOUT | EPOLLET | EPOLLRDHUP;
        event.data.ptr = client;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, client->connection.fd(), &event);
        service(client);
    }

    void turn(int timeoutMs)
    {
        epoll_event events[256];
        const int ready = ::epoll_wait(m_epoll, events, 256, timeoutMs);
        for (int i = 0; i < ready; ++i)
            service(static_cast<Client *>(events[i].data.ptr));
        const qint64 now = m_clock.elapsed();
        if (now - m_lastPingSweepMs < 100)
            return;
        m_lastPingSweepMs = now;
        for (const auto &owned : m_clients) {
            Client *client = owned.get();
            if (client->stage == Stage::Idle && now >= client->nextPingMs) {
                client->nextPingMs = now + m_pingIntervalMs;
                client->connection.send(TcpPingRequest(client->connection.nextRequestId(),
                                                       QDateTime::currentMSecsSinceEpoch(), 0));
                service(client);
            }
        }
    }

    void service(Client *client)
    {
        QList<QByteArray> payloads;
        for (int round = 0; round < 4; ++round) {
            const Stage before = client->stage;
            payloads.clear();
            const LoadConnection::State state = client->connection.service(&payloads);
            if (before == Stage::Connecting && state == LoadConnection::State::Open) {
                client->stage = Stage::Handshake;
                client->connection.send(HandshakeRequest(client->connection.nextRequestId(), kProtocolVersion,
                                                         HostPort(), NetworkMessageType::allTypes().values()));
            }
            for (const QByteArray &payload : payloads) {
                if (client->stage != Stage::Handshake || payload.size() < 2)
                    continue;
                // The response comes with its arguments compressed when they are long enough.
                const quint16 type = qFromLittleEndian<quint16>(payload.constData());
                if (type != NetworkMessageType::HandshakeResponse
                    && type != NetworkMessageType::NetworkMessageWithCompressedArgsDataMark)
                    continue;
                const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
                if (!message || message->type() != NetworkMessageType::HandshakeResponse)
                    continue;
                const bool accepted = static_cast<const HandshakeResponse &>(*message).error().errorCode() == 0;
                --m_inFlight;
                client->stage = accepted ? Stage::Idle : Stage::Failed;
                client->nextPingMs = m_clock.elapsed() + m_pingIntervalMs;
            }
            if (state == LoadConnection::State::Closed) {
                end(client, client->stage == Stage::Idle ? Stage::Lost : Stage::Failed);
                return;
            }
            if (!client->connection.hasPendingOutput())
                return;
        }
    }

    void end(Client *client, Stage stage)
    {
        if (client->stage == Stage::Connecting || client->stage == Stage::Handshake)
            --m_inFlight;
        if (client->stage != Stage::Failed && client->stage != Stage::Lost && m_failuresShown < 5
            && !client->connection.failure().isEmpty()) {
            ++m_failuresShown;
            sayOut("connection ended: %s", client->connection.failure().constData());
        }
        client->stage = stage;
        if (client->connection.fd() >= 0)
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, client->connection.fd(), nullptr);
        client->connection.close();
    }

    SSL_CTX *m_context;
    quint16 m_port;
    qint64 m_pingIntervalMs;
    int m_epoll;
    std::vector<std::unique_ptr<Client>> m_clients;
    int m_inFlight = 0;
    int m_failuresShown = 0;
    QElapsedTimer m_clock;
    qint64 m_lastPingSweepMs = 0;
};

// Waits until the server's resident set has stayed the same over three readings 500 ms apart.
ServerProbe::Reading settle(const ServerProbe &probe, IdleClients *clients)
{
    ServerProbe::Reading last = probe.read();
    int steady = 0;
    for (int i = 0; i < 120 && steady < 3; ++i) {
        if (clients)
            clients->idle(500);
        else
            QThread::msleep(500);
        const ServerProbe::Reading now = probe.read();
        steady = now.rssBytes == last.rssBytes ? steady + 1 : 0;
        last = now;
    }
    return last;
}

} // namespace

int main(int argc, char **argv)
{
    // A connection the server has reset is counted as lost, not the end of the run.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures what idle TLS connections cost the server program."));
    parser.addHelpOption();
    const QCommandLineOption serverOption(QStringLiteral("server"), QStringLiteral("The server program."),
                                          QStringLiteral("path"));
    const QCommandLineOption storageOption(QStringLiteral("storage"),
                                           QStringLiteral("The server's storage folder (used as it is)."),
                                           QStringLiteral("dir"));
    const QCommandLineOption cpusOption(QStringLiteral("cpus"),
                                        QStringLiteral("The CPUs the server runs on (taskset -c); empty: not pinned."),
                                        QStringLiteral("list"), QStringLiteral("0,1"));
    const QCommandLineOption connectionsOption(QStringLiteral("connections"), QStringLiteral("Connections to hold."),
                                               QStringLiteral("n"), QStringLiteral("10000"));
    const QCommandLineOption windowOption(QStringLiteral("window"), QStringLiteral("Handshakes in flight at once."),
                                          QStringLiteral("n"), QStringLiteral("64"));
    const QCommandLineOption idleOption(QStringLiteral("idle-window"),
                                        QStringLiteral("Seconds the connections idle while the CPU is measured."),
                                        QStringLiteral("s"), QStringLiteral("20"));
    const QCommandLineOption pingOption(QStringLiteral("ping-interval"),
                                        QStringLiteral("Seconds between a connection's pings."), QStringLiteral("s"),
                                        QStringLiteral("20"));
    parser.addOptions({serverOption, storageOption, cpusOption, connectionsOption, windowOption, idleOption,
                       pingOption});
    parser.process(app);
    const QString serverPath = parser.value(serverOption);
    const QString storage = parser.value(storageOption);
    const QString cpus = parser.value(cpusOption);
    const int connections = parser.value(connectionsOption).toInt();
    const int window = qMax(1, parser.value(windowOption).toInt());
    const int idleSeconds = qMax(1, parser.value(idleOption).toInt());
    const qint64 pingIntervalMs = qMax<qint64>(1000, qint64(parser.value(pingOption).toDouble() * 1000));
    if (serverPath.isEmpty() || storage.isEmpty() || connections <= 0) {
        sayOut("--server, --storage and a positive --connections are needed (see --help)");
        return 2;
    }
    raiseDescriptorLimit();

    QTemporaryDir work;
    const QString serverLog = work.filePath(QStringLiteral("server.log"));
    const quint16 port = tls_bench::freePort();
    ServerProcess server({serverPath, storage, cpus, serverLog}, port);
    QString error;
    if (!server.start(&error)) {
        sayOut("the server did not start: %s", qPrintable(error));
        return 1;
    }
    const ServerProbe probe(server.pid());
    if (!server.waitForPort(120000, 100)) {
        sayOut("the server does not listen (log %s)", qPrintable(serverLog));
        server.stop();
        return 1;
    }
    // The client process holds thousands of connections too: their record buffers go back while idle.
    SSL_CTX *context = tls_bench::clientContext(true);
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Declared before the connections, so freed after them.
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> contextOwner(context, SSL_CTX_free);

    // Warm-up: the worker threads, the TLS context and the first allocations of each thread's heap arena stay out
    // of the growth.
    {
        IdleClients warmUp(context, port, 200, pingIntervalMs);
        warmUp.connectAll(window, 60000);
        warmUp.closeAll();
    }
    const ServerProbe::Reading before = settle(probe, nullptr);

    IdleClients clients(context, port, connections, pingIntervalMs);
    QElapsedTimer connectClock;
    connectClock.start();
    clients.connectAll(window, 1200000);
    const double connectSeconds = double(connectClock.elapsed()) / 1000;
    const ServerProbe::Reading connected = probe.read();
    const int idle = clients.count(IdleClients::Stage::Idle);
    const int failed = clients.count(IdleClients::Stage::Failed);
    const ServerProbe::Reading held = settle(probe, &clients);
    clients.idle(idleSeconds * 1000);
    const ServerProbe::Reading afterIdle = probe.read();
    const int lost = clients.count(IdleClients::Stage::Lost);
    clients.closeAll();
    const ServerProbe::Reading released = settle(probe, nullptr);
    server.stop();

    const double connectCpu = connected.totalCpuSeconds - before.totalCpuSeconds;
    const double connectMainCpu = connected.mainThreadCpuSeconds - before.mainThreadCpuSeconds;
    const double idleCpu = afterIdle.totalCpuSeconds - held.totalCpuSeconds;
    sayOut("| connections | %d idle, %d failed, %d lost while idle; made in %.1f s (%.0f/s), %d in flight |", idle,
           failed, lost, connectSeconds, double(idle) / qMax(connectSeconds, 0.001), window);
    sayOut("| server CPU while connecting | %.2f s (main thread %.2f s): %.0f us per connection (main thread %.0f us); "
           "waited %.2f s for a CPU |",
           connectCpu, connectMainCpu, connectCpu * 1e6 / qMax(idle, 1), connectMainCpu * 1e6 / qMax(idle, 1),
           ServerProbe::waitSecondsBetween(before, connected));
    sayOut("| server resident set | %.1f MiB before, %.1f MiB holding them, %.1f MiB after they closed |",
           mib(before.rssBytes), mib(held.rssBytes), mib(released.rssBytes));
    sayOut("| per idle connection | %.1f KiB resident |",
           double(held.rssBytes - before.rssBytes) / 1024.0 / qMax(idle, 1));
    sayOut("| idle CPU | %.1f %% of a core over %d s (%d threads) |", idleCpu * 100 / idleSeconds, idleSeconds,
           held.threads);
    return idle == connections && lost == 0 ? 0 : 1;
}

// What an idle client connection of the framed protocol costs the server: the shared-port listener (TcpListener)
// hands each TLS connection to the connection pool (TcpConnectionPool), whose socket workers hold it on their
// threads, as in the server. The server runs as a process of its own and holds nothing else, and the clients run
// in another process, so that the server's figures are its own:
//   - idle memory: 10,000 connections (by default) are opened and kept; each completes the TLS handshake, sends a
//     handshake request and receives the server's handshake response, then stays silent. The growth of the
//     server's resident set (VmRSS) and of its heap in use, between a settled server before and after, divided by
//     the connections the pool holds;
//   - handshake CPU: full TLS handshakes one after another (no session resumption), each sending the handshake
//     request, closing its sending side and waiting for the server to close, in five rounds; the server's CPU
//     time from /proc/<pid>/task/*/schedstat divided by the handshakes of a round (the least round, and the
//     median). The same client against `openssl s_server` on the same certificate and key gives the reference.
//
// Usage: tls_idle_connections_bench [--cpus LIST] [connections [handshakes]]  runs everything and prints the
// figures (0 connections: the handshakes only); with --cpus the server and s_server run on those CPUs (taskset -c).
// The other modes (server, idle-client, handshake-client) are the processes it starts. Build it in a Release tree.
#include "bench_support.h"
#include "data_frame.h"
#include "handshake_request.h"
#include "handshake_response.h"
#include "network_message.h"
#include "ssl_certificate.h"
#include "ssl_certificate_factory.h"
#include "tcp_connection.h"
#include "tcp_connection_pool.h"
#include "tcp_connection_tracker.h"
#include "tcp_listener.h"
#include "tls_bench_clients.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QProcess>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

using client_server_protocol::HandshakeRequest;
using client_server_protocol::HandshakeResponse;
using client_server_protocol::NetworkMessage;
using client_server_protocol::NetworkMessageType;
using client_server_protocol::ResponseError;

namespace {

using tls_bench::canConnect;
using tls_bench::connectTo;
using tls_bench::freePort;
using tls_bench::raiseDescriptorLimit;
using tls_bench::readLineFrom;
using tls_bench::runHandshakeClient;
using tls_bench::setNonBlocking;

QByteArray handshakeRequestFrame()
{
    const HandshakeRequest request(1, 1, HostPort(QStringLiteral("127.0.0.1"), 1),
                                   {NetworkMessageType::HandshakeRequest, NetworkMessageType::HandshakeResponse});
    return DataFrame(request.toByteArray(false)).toByteArray();
}

qint64 rssBytesOf(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
        }
    }
    return 0;
}

// CPU time from the scheduler's own account (nanoseconds on the CPU, summed over the process's threads), exact
// also for short bursts, unlike the tick-sampled times of /proc/<pid>/stat.
double cpuSecondsOf(qint64 pid)
{
    double seconds = 0;
    const QString taskDirectory = QString("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(taskDirectory).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(taskDirectory + "/" + task + "/schedstat");
        if (schedstat.open(QIODevice::ReadOnly))
            seconds += double(schedstat.readAll().split(' ').value(0).toLongLong()) / 1e9;
    }
    return seconds;
}

// ---- The server -----------------------------------------------------------------------------------------------

// The listener and the pool as the server object joins them. Each handshake request is answered, so that every
// connection has also written once. A line "stats" on standard input prints the pool's connection count, the
// resident set and the heap in use.
int runServer(const QString &certificatePath, const QString &keyPath)
{
    raiseDescriptorLimit();
    qRegisterMetaType<QSharedPointer<NetworkMessage>>();
    // Idle connections are not dropped for their silence, nor for not logging in, while they are measured.
    TcpConnection::setPingTimeout(24 * 3600 * 1000);
    TcpConnection::setLoginTimeout(24 * 3600 * 1000);
    const SslCertificate certificate = SslCertificateFactory::createFromFile(certificatePath, keyPath, {}, nullptr);
    if (certificate.isNull())
        return 2;
    TcpConnectionPool pool(nullptr);
    TcpListener listener(HostPort("127.0.0.1", 0), certificate.certificate(), certificate.privateKey(), nullptr);
    // Every client comes from 127.0.0.1 and none logs in: the limit a peer address has for such connections would
    // refuse all but the first few hundred.
    listener.connectionTracker()->setMaxPreLoginConnectionsPerPeer(std::numeric_limits<int>::max());
    if (!listener.isListening())
        return 2;
    QObject::connect(&listener, &TcpListener::newDataFrameConnection, &pool,
                     &TcpConnectionPool::onNewDataFrameConnection);
    const QList<NetworkMessageType> serverTypes = {NetworkMessageType::HandshakeRequest,
                                                   NetworkMessageType::HandshakeResponse};
    pool.setMessageReceiver([&serverTypes](const NetworkMessage &message, TcpConnection *connection) {
        if (message.type() != NetworkMessageType::HandshakeRequest)
            return;
        const auto &request = static_cast<const HandshakeRequest &>(message);
        connection->setClientProtocolVersion(request.clientProtocolVersion());
        connection->sendToClient(
            HandshakeResponse(request.requestId(), ResponseError(), 1, 1, HostPort(), "bench", serverTypes));
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
        char bytes[256];
        const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (count <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(bytes, count);
        while (pending.contains('\n')) {
            const QByteArray line = pending.left(pending.indexOf('\n'));
            pending.remove(0, line.size() + 1);
            if (line == "stats") {
                std::printf("connections %d rss %lld heap %lld\n", pool.connectionCount(),
                            rssBytesOf(QCoreApplication::applicationPid()), bench_support::heapInUse());
                std::fflush(stdout);
            }
        }
    });
    std::printf("port %d\n", int(listener.serverPort()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// ---- The driver -----------------------------------------------------------------------------------------------

struct ServerStats
{
    int connections = -1;
    qint64 rssBytes = 0;
    qint64 heapBytes = 0;
};

class Driver
{
public:
    Driver(int connections, int handshakes, const QString &serverCpus)
        : m_connections(connections)
        , m_handshakes(handshakes)
        , m_serverCpus(serverCpus)
    {
    }

    bool makeCertificate(const QString &name, const QStringList &keyArguments)
    {
        return bench_support::makeCertificate(path(name + ".pem"), path(name + ".key"), keyArguments);
    }

    void measureMemory(const QString &keyName)
    {
        QTextStream out(stdout);
        std::unique_ptr<QProcess> server = startServer(keyName);
        if (m_port == 0) {
            out << keyName << " | server did not start\n";
            return;
        }
        // Warm-up: the worker threads, the shared TLS context and the first allocations of each thread's heap
        // arena stay out of the growth.
        runHandshakes(200);
        settle(server->processId());
        const ServerStats before = stats(server.get());

        std::unique_ptr<QProcess> clients(childProcess({"idle-client", QString::number(m_port),
                                                        QString::number(m_connections)}));
        const QByteArray ready = readLineFrom(clients.get(), 900000);
        settle(server->processId(), false);
        const ServerStats after = stats(server.get());
        // What the idle connections cost the CPU: their timers still tick.
        const double idleStart = cpuSecondsOf(server->processId());
        QThread::msleep(5000);
        const double idleCpuPercent = (cpuSecondsOf(server->processId()) - idleStart) * 100 / 5;
        clients->closeWriteChannel();
        clients->waitForFinished(60000);
        settle(server->processId(), false);
        const ServerStats released = stats(server.get());

        const int held = after.connections - before.connections;
        out << keyName << " | " << ready << " | pool holds " << held << " | per connection: resident "
            << kib(double(after.rssBytes - before.rssBytes) / qMax(held, 1)) << ", heap in use "
            << kib(double(after.heapBytes - before.heapBytes) / qMax(held, 1)) << " | idle CPU "
            << QString::number(idleCpuPercent, 'f', 1) << "% of a core | after the clients left: "
            << released.connections << " connections, resident +"
            << kib(double(released.rssBytes - before.rssBytes)) << ", heap +"
            << kib(double(released.heapBytes - before.heapBytes)) << "\n";
        out.flush();
        stop(server.get());
    }

    void measureHandshakes(const QString &keyName)
    {
        QTextStream out(stdout);
        std::unique_ptr<QProcess> server = startServer(keyName);
        report(keyName, "listener and connection pool", server.get());
        stop(server.get());
        std::unique_ptr<QProcess> reference = startSServer(keyName);
        report(keyName, "openssl s_server", reference.get());
        stop(reference.get());
    }

private:
    static QString kib(double bytes) { return QString::number(bytes / 1024, 'f', 1) + " KiB"; }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QProcess *childProcess(const QStringList &arguments)
    {
        auto *process = new QProcess;
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(), arguments);
        return process;
    }

    // A server process, on the server's CPUs when they are given; taskset runs the program in its own place, so
    // the process id stays the server's.
    void startPinned(QProcess *process, const QString &program, const QStringList &arguments) const
    {
        if (m_serverCpus.isEmpty())
            process->start(program, arguments);
        else
            process->start("taskset", QStringList{"-c", m_serverCpus, program} + arguments);
    }

    std::unique_ptr<QProcess> startServer(const QString &keyName)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        startPinned(process.get(), QCoreApplication::applicationFilePath(),
                    {"server", path(keyName + ".pem"), path(keyName + ".key")});
        const QByteArray line = readLineFrom(process.get());
        m_port = line.startsWith("port ") ? quint16(line.mid(5).toUInt()) : quint16(0);
        return process;
    }

    std::unique_ptr<QProcess> startSServer(const QString &keyName)
    {
        m_port = freePort();
        auto process = std::make_unique<QProcess>();
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        startPinned(process.get(), "openssl",
                    {"s_server", "-accept", QString("127.0.0.1:%1").arg(m_port), "-cert", path(keyName + ".pem"),
                     "-key", path(keyName + ".key"), "-quiet"});
        bool listening = false;
        for (int i = 0; i < 100 && !listening; ++i) {
            listening = canConnect(m_port);
            if (!listening)
                QThread::msleep(50);
        }
        if (!listening)
            m_port = 0;
        return process;
    }

    ServerStats stats(QProcess *server)
    {
        server->write("stats\n");
        const QList<QByteArray> fields = readLineFrom(server).split(' ');
        ServerStats stats;
        if (fields.size() == 6) {
            stats.connections = fields.at(1).toInt();
            stats.rssBytes = fields.at(3).toLongLong();
            stats.heapBytes = fields.at(5).toLongLong();
        }
        return stats;
    }

    // Waits until the server has finished its work: its resident set unchanged over three checks 300 ms apart and,
    // unless it holds connections whose timers tick, less than 5 ms of CPU between them (the worker threads' timer
    // ticks alone take about 1 ms).
    static void settle(qint64 pid, bool quietCpu = true)
    {
        double cpu = cpuSecondsOf(pid);
        qint64 rss = rssBytesOf(pid);
        int steady = 0;
        for (int i = 0; i < 200 && steady < 3; ++i) {
            QThread::msleep(300);
            const double nowCpu = cpuSecondsOf(pid);
            const qint64 nowRss = rssBytesOf(pid);
            steady = (nowRss == rss && (!quietCpu || nowCpu - cpu < 0.005)) ? steady + 1 : 0;
            cpu = nowCpu;
            rss = nowRss;
        }
    }

    bool runHandshakes(int count)
    {
        std::unique_ptr<QProcess> process(
            childProcess({"handshake-client", QString::number(m_port), QString::number(count)}));
        const QByteArray line = readLineFrom(process.get(), 600000);
        process->waitForFinished(10000);
        return line.endsWith("failures 0");
    }

    void report(const QString &keyName, const QString &serverName, QProcess *server)
    {
        QTextStream out(stdout);
        if (m_port == 0) {
            out << keyName << " | " << serverName << " | did not start\n";
            return;
        }
        const qint64 pid = server->processId();
        runHandshakes(50);
        // Other work on the machine only ever adds to a round: the least round is the cost.
        std::vector<double> microseconds;
        bool ok = true;
        const int perRound = qMax(1, m_handshakes / kRounds);
        for (int round = 0; round < kRounds; ++round) {
            settle(pid);
            const double start = cpuSecondsOf(pid);
            ok = runHandshakes(perRound) && ok;
            settle(pid);
            microseconds.push_back((cpuSecondsOf(pid) - start) * 1e6 / perRound);
        }
        std::sort(microseconds.begin(), microseconds.end());
        out << keyName << " | " << serverName << " | server CPU per handshake "
            << QString::number(microseconds.front(), 'f', 0) << " us (median of " << kRounds << " rounds of "
            << perRound << ": " << QString::number(microseconds[kRounds / 2], 'f', 0) << " us)"
            << (ok ? "" : " (failures)") << "\n";
        out.flush();
    }

    static void stop(QProcess *process)
    {
        process->kill();
        process->waitForFinished(10000);
    }

    static constexpr int kRounds = 5;
    int m_connections;
    int m_handshakes;
    QString m_serverCpus;
    quint16 m_port = 0;
    QTemporaryDir m_dir;
};

int runAll(int connections, int handshakes, const QString &serverCpus)
{
    const qint64 descriptors = raiseDescriptorLimit();
    Driver driver(connections, handshakes, serverCpus);
    if (!driver.makeCertificate("ec-p256", {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"})
        || !driver.makeCertificate("rsa-2048", {"-newkey", "rsa:2048"})
        // The key of the certificate the server program makes for itself when it has none.
        || !driver.makeCertificate("rsa-4096", {"-newkey", "rsa:4096"}))
        return 2;
    QTextStream(stdout) << "idle connections " << connections << ", handshakes " << handshakes
                        << ", descriptor limit " << descriptors << Qt::endl;
    if (descriptors < connections + 100) {
        std::fprintf(stderr, "the descriptor limit is too low for %d connections\n", connections);
        return 2;
    }
    if (connections > 0) {
        driver.measureMemory("ec-p256");
        driver.measureMemory("rsa-2048");
    }
    driver.measureHandshakes("ec-p256");
    driver.measureHandshakes("rsa-2048");
    driver.measureHandshakes("rsa-4096");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString mode = arguments.value(0);
    if (mode == "server" && arguments.size() == 3)
        return runServer(arguments.at(1), arguments.at(2));
    if (mode == "handshake-client" && arguments.size() == 3)
        return runHandshakeClient(quint16(arguments.at(1).toUInt()), arguments.at(2).toInt(), handshakeRequestFrame());
    if (mode == "idle-client" && arguments.size() == 3) {
        // Each connection sends the handshake request and reads the response, a few dozen in progress at a time;
        // the client process holds thousands of connections too, so their record buffers go back while idle.
        tls_bench::IdleClientOptions options;
        options.frame = handshakeRequestFrame();
        options.awaitAnswer = true;
        options.inProgress = 64;
        options.releaseBuffers = true;
        return tls_bench::runIdleClients(quint16(arguments.at(1).toUInt()), arguments.at(2).toInt(), options);
    }
    bool ok = true;
    QStringList counts = arguments;
    QString serverCpus;
    if (counts.value(0) == "--cpus") {
        serverCpus = counts.value(1);
        counts = counts.mid(2);
        ok = !serverCpus.isEmpty();
    }
    const int connections = counts.isEmpty() ? 10000 : counts.at(0).toInt(&ok);
    const int handshakes = counts.size() < 2 ? 3000 : counts.at(1).toInt(&ok);
    if (!ok || connections < 0 || handshakes <= 0) {
        std::fprintf(stderr, "usage: %s [--cpus LIST] [connections [handshakes]]\n", argv[0]);
        return 1;
    }
    return runAll(connections, handshakes, serverCpus);
}

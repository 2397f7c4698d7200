// Server-side cost of TLS connections on the shared-port listener, next to OpenSSL's own servers measured the
// same way. Each server runs as a process of its own on 127.0.0.1; a client process drives it:
//   - handshake CPU: a few thousand full handshakes one after another (no session resumption), each sending one
//     frame and closing, in five rounds; the server's CPU time from /proc/<pid>/task/*/schedstat, divided by
//     the handshakes of a round; the least round is reported, with the median;
//   - idle memory: 2,000 connections opened and kept, handshaken and silent (or, with a frame sent, handed
//     over by the listener); the growth of the server's VmRSS, divided by the connections.
// Servers: the listener (TcpListener), `openssl s_server` (handshakes only: it serves one connection at a
// time) and a minimal OpenSSL server (one SSL_CTX, non-blocking sockets, poll).
//
// Usage: qtaux_network_tls_load [handshakes [connections]]  runs everything and prints a table;
// the other modes (listener, minimal, handshake-client, idle-client) are the processes it starts.
#include "bench_support.h"
#include "data_frame.h"
#include "ssl_certificate_factory.h"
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
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using tls_bench::canConnect;
using tls_bench::connectTo;
using tls_bench::freePort;
using tls_bench::readLineFrom;
using tls_bench::runHandshakeClient;
using tls_bench::setNonBlocking;

QByteArray benchFrame()
{
    return DataFrame(QByteArray(64, 'x')).toByteArray();
}

// ---- Servers ------------------------------------------------------------------------------------------------

int runListener(const QString &certificatePath, const QString &keyPath)
{
    const SslCertificate certificate = SslCertificateFactory::createFromFile(certificatePath, keyPath, {}, nullptr);
    if (certificate.isNull())
        return 2;
    TcpListener listener(HostPort("127.0.0.1", 0), certificate.certificate(), certificate.privateKey(), nullptr);
    if (!listener.isListening())
        return 2;
    // Silent connections stay in detection for the whole measurement.
    listener.setProtocolResolveTimeout(600000);
    // Every client comes from 127.0.0.1 and none logs in: the server's cap for one address would close most of them.
    listener.connectionTracker()->setMaxPreLoginConnectionsPerPeer(std::numeric_limits<int>::max());
    const auto keep = [](QTcpSocket *socket) {
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    };
    QObject::connect(&listener, &TcpListener::newDataFrameConnection, &listener, keep);
    QObject::connect(&listener, &TcpListener::newHttpConnection, &listener, keep);
    QObject::connect(&listener, &TcpListener::newWebSocketConnection, &listener, keep);
    std::printf("port %d\n", int(listener.serverPort()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// One SSL_CTX for every connection, as small a server as OpenSSL allows: handshake, then read and discard.
int runMinimal(const QString &certificatePath, const QString &keyPath)
{
    SSL_CTX *context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr
        || SSL_CTX_use_certificate_chain_file(context, certificatePath.toLocal8Bit().constData()) != 1
        || SSL_CTX_use_PrivateKey_file(context, keyPath.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1)
        return 2;
    SSL_CTX_set_mode(context, SSL_MODE_RELEASE_BUFFERS);

    const int listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listenFd, 512) != 0
        || ::getsockname(listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0 || !setNonBlocking(listenFd))
        return 2;
    std::printf("port %d\n", int(ntohs(address.sin_port)));
    std::fflush(stdout);

    struct Connection
    {
        int fd;
        SSL *ssl;
    };
    std::vector<Connection> connections;
    std::vector<pollfd> polled;
    char discard[16384];
    while (true) {
        polled.assign(1, pollfd{listenFd, POLLIN, 0});
        for (const Connection &connection : connections)
            polled.push_back(pollfd{connection.fd, POLLIN, 0});
        if (::poll(polled.data(), nfds_t(polled.size()), -1) < 0 && errno != EINTR)
            return 2;
        std::vector<Connection> kept;
        kept.reserve(connections.size());
        for (size_t i = 0; i < connections.size(); ++i) {
            Connection &connection = connections[i];
            bool open = true;
            if ((polled[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                if (!SSL_is_init_finished(connection.ssl)) {
                    const int result = SSL_do_handshake(connection.ssl);
                    open = result == 1 || SSL_get_error(connection.ssl, result) == SSL_ERROR_WANT_READ;
                }
                while (open && SSL_is_init_finished(connection.ssl)) {
                    const int result = SSL_read(connection.ssl, discard, sizeof discard);
                    if (result > 0)
                        continue;
                    open = SSL_get_error(connection.ssl, result) == SSL_ERROR_WANT_READ;
                    break;
                }
            }
            if (open) {
                kept.push_back(connection);
            } else {
                SSL_free(connection.ssl);
                ::close(connection.fd);
            }
            ERR_clear_error();
        }
        connections.swap(kept);
        if ((polled[0].revents & POLLIN) != 0) {
            while (true) {
                const int fd = ::accept(listenFd, nullptr, nullptr);
                if (fd < 0)
                    break;
                setNonBlocking(fd);
                SSL *ssl = SSL_new(context);
                SSL_set_fd(ssl, fd);
                SSL_set_accept_state(ssl);
                connections.push_back(Connection{fd, ssl});
            }
        }
    }
}

// ---- Driver -------------------------------------------------------------------------------------------------

struct ProcessStats
{
    double cpuSeconds = 0;
    qint64 rssBytes = 0;
};

// CPU time from the scheduler's own account (nanoseconds on the CPU, summed over the process's threads),
// which unlike the tick-sampled user and system times of /proc/<pid>/stat is exact for short bursts.
ProcessStats statsOf(qint64 pid)
{
    ProcessStats stats;
    const QString taskDirectory = QString("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(taskDirectory).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(taskDirectory + "/" + task + "/schedstat");
        if (schedstat.open(QIODevice::ReadOnly))
            stats.cpuSeconds += double(schedstat.readAll().split(' ').value(0).toLongLong()) / 1e9;
    }
    QFile status(QString("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                stats.rssBytes = line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
        }
    }
    return stats;
}

class Driver
{
public:
    Driver(int handshakes, int connections)
        : m_handshakes(handshakes)
        , m_connections(connections)
    {
    }

    bool makeCertificate(const QString &name, const QStringList &keyArguments)
    {
        return bench_support::makeCertificate(path(name + ".pem"), path(name + ".key"), keyArguments);
    }

    void measure(const QString &keyName)
    {
        const QString certificate = path(keyName + ".pem");
        const QString key = path(keyName + ".key");
        report(keyName, "listener", {"listener", certificate, key}, true);
        report(keyName, "minimal OpenSSL server", {"minimal", certificate, key}, true);
        report(keyName, "openssl s_server", {}, false);
    }

private:
    struct Server
    {
        QProcess *process = nullptr;
        quint16 port = 0;
    };

    QString path(const QString &name) const { return m_dir.filePath(name); }

    Server serverProcess(const QStringList &arguments)
    {
        auto *process = new QProcess;
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(), arguments);
        const QByteArray line = readLineFrom(process);
        return Server{process, line.startsWith("port ") ? quint16(line.mid(5).toUInt()) : quint16(0)};
    }

    QProcess *client(const QStringList &arguments)
    {
        auto *process = new QProcess;
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(), arguments);
        return process;
    }

    // Waits until the server is idle (less than 1 ms of CPU in 200 ms, RSS unchanged): it has finished with
    // every connection.
    ProcessStats settled(qint64 pid)
    {
        ProcessStats last = statsOf(pid);
        for (int i = 0; i < 50; ++i) {
            QThread::msleep(200);
            const ProcessStats now = statsOf(pid);
            if (now.cpuSeconds - last.cpuSeconds < 0.001 && now.rssBytes == last.rssBytes)
                return now;
            last = now;
        }
        return last;
    }

    bool runHandshakes(quint16 port, int count)
    {
        std::unique_ptr<QProcess> process(client({"handshake-client", QString::number(port), QString::number(count)}));
        const QByteArray line = readLineFrom(process.get(), 600000);
        process->waitForFinished(10000);
        return line.endsWith("failures 0");
    }

    // Returns the RSS growth per connection, or a negative value when the connections did not all open.
    double idleGrowth(const Server &server, bool sendFrame)
    {
        const ProcessStats before = settled(server.process->processId());
        std::unique_ptr<QProcess> process(client({"idle-client", QString::number(server.port),
                                                  QString::number(m_connections), sendFrame ? "frame" : "silent"}));
        const QByteArray line = readLineFrom(process.get(), 600000);
        const ProcessStats after = settled(server.process->processId());
        process->closeWriteChannel();
        process->waitForFinished(30000);
        settled(server.process->processId());
        if (line != QString("ready %1 failures 0").arg(m_connections).toLatin1())
            return -1;
        return double(after.rssBytes - before.rssBytes) / m_connections;
    }

    void report(const QString &keyName, const QString &serverName, const QStringList &serverArguments,
                bool holdsConnections)
    {
        QTextStream out(stdout);
        Server server = serverArguments.isEmpty() ? sServer(keyName) : serverProcess(serverArguments);
        std::unique_ptr<QProcess> owner(server.process);
        if (server.port == 0) {
            out << keyName << " | " << serverName << " | did not start\n";
            return;
        }
        const qint64 pid = server.process->processId();
        // Warm-up: first-use costs (library loading, a shared context) stay out of the figures.
        runHandshakes(server.port, 50);
        // Other work on the machine only ever adds to a round's figure: the least of a few rounds is the cost.
        std::vector<double> microseconds;
        bool ok = true;
        const int perRound = qMax(1, m_handshakes / kRounds);
        for (int round = 0; round < kRounds; ++round) {
            const ProcessStats start = settled(pid);
            ok = runHandshakes(server.port, perRound) && ok;
            const ProcessStats end = settled(pid);
            microseconds.push_back((end.cpuSeconds - start.cpuSeconds) * 1e6 / perRound);
        }
        std::sort(microseconds.begin(), microseconds.end());
        out << keyName << " | " << serverName << " | handshake CPU " << QString::number(microseconds.front(), 'f', 0)
            << " us (median of " << kRounds << " rounds " << QString::number(microseconds[kRounds / 2], 'f', 0)
            << " us)" << (ok ? "" : " (failures)");
        stop(server);
        if (holdsConnections) {
            // A fresh server for each: memory freed by earlier connections would hide the growth.
            for (const bool sendFrame : {false, true}) {
                Server fresh = serverProcess(serverArguments);
                std::unique_ptr<QProcess> freshOwner(fresh.process);
                runHandshakes(fresh.port, 50);
                const double growth = idleGrowth(fresh, sendFrame);
                out << " | idle " << (sendFrame ? "after a frame " : "silent ")
                    << QString::number(growth / 1024, 'f', 1) << " KiB/connection";
                stop(fresh);
            }
        }
        out << "\n";
        out.flush();
    }

    static void stop(const Server &server)
    {
        server.process->kill();
        server.process->waitForFinished(10000);
    }

    Server sServer(const QString &keyName)
    {
        const quint16 port = freePort();
        auto *process = new QProcess;
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start("openssl", {"s_server", "-accept", QString("127.0.0.1:%1").arg(port), "-cert",
                                   path(keyName + ".pem"), "-key", path(keyName + ".key"), "-quiet"});
        for (int i = 0; i < 100 && !canConnect(port); ++i)
            QThread::msleep(50);
        return Server{process, port};
    }

    static constexpr int kRounds = 5;
    int m_handshakes;
    int m_connections;
    QTemporaryDir m_dir;
};

int runAll(int handshakes, int connections)
{
    Driver driver(handshakes, connections);
    if (!driver.makeCertificate("ec-p256", {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"})
        || !driver.makeCertificate("rsa-2048", {"-newkey", "rsa:2048"}))
        return 2;
    QTextStream(stdout) << "handshakes " << handshakes << ", idle connections " << connections << "\n";
    driver.measure("ec-p256");
    driver.measure("rsa-2048");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString mode = arguments.value(0);
    if (mode == "listener" && arguments.size() == 3)
        return runListener(arguments.at(1), arguments.at(2));
    if (mode == "minimal" && arguments.size() == 3)
        return runMinimal(arguments.at(1), arguments.at(2));
    if (mode == "handshake-client" && arguments.size() == 3)
        return runHandshakeClient(quint16(arguments.at(1).toUInt()), arguments.at(2).toInt(), benchFrame());
    if (mode == "idle-client" && arguments.size() == 4) {
        tls_bench::IdleClientOptions options;
        if (arguments.at(3) == "frame")
            options.frame = benchFrame();
        return tls_bench::runIdleClients(quint16(arguments.at(1).toUInt()), arguments.at(2).toInt(), options);
    }
    bool ok = true;
    const int handshakes = arguments.isEmpty() ? 3000 : arguments.at(0).toInt(&ok);
    const int connections = arguments.size() < 2 ? 2000 : arguments.at(1).toInt(&ok);
    if (!ok || handshakes <= 0 || connections <= 0) {
        std::fprintf(stderr, "usage: %s [handshakes [connections]]\n", argv[0]);
        return 1;
    }
    return runAll(handshakes, connections);
}

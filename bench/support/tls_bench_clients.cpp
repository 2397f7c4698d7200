/*
 * Runs OpenSSL clients against a local server in two ways: one connection after another for
 * handshake figures, or many at once that stay open. Both take a context from clientContext and
 * sockets from connectTo, and report to the driving process by one line on standard output. The
 * driver reads that line with readLineFrom and ends the idle clients by closing their standard
 * input. The idle clients share a single thread, which moves non-blocking connections through
 * their stages and sleeps in poll between passes.
 */
#include "tls_bench_clients.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>

#include <openssl/err.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace tls_bench {

bool setNonBlocking(int fd)
{
    // The present flags are read first so that adding O_NONBLOCK does not clear the others.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

SSL_CTX *clientContext(bool releaseBuffers)
{
    SSL_CTX *context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_options(context, SSL_OP_NO_TICKET);
    if (releaseBuffers)
        SSL_CTX_set_mode(context, SSL_MODE_RELEASE_BUFFERS);
    return context;
}

int connectTo(quint16 port, bool blocking, quint32 sourceHost)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    // Sends small writes at once instead of holding them back until earlier data is acknowledged.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Has to come before connect, which would otherwise block until the connection stands.
    if (!blocking)
        setNonBlocking(fd);
    if (sourceHost != 0) {
        // The port stays 0, so the system picks one and only the address is fixed.
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(sourceHost);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&source), sizeof source) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // EINPROGRESS is the normal result for a non-blocking socket; whether the connection succeeds
    // shows later, in the handshake.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int runHandshakeClient(quint16 port, int count, const QByteArray &frame)
{
    SSL_CTX *context = clientContext();
    int failures = 0;
    char discard[4096];
    for (int i = 0; i < count; ++i) {
        const int fd = connectTo(port, true);
        SSL *ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        // The conditions run from left to right, so a failed connectTo is counted without trying a
        // handshake, and the frame is written only after a complete one.
        if (fd < 0 || SSL_connect(ssl) != 1 || SSL_write(ssl, frame.constData(), int(frame.size())) <= 0) {
            ++failures;
        } else {
            ::shutdown(fd, SHUT_WR);
            // Reads the socket directly, past OpenSSL, because the content is thrown away and only
            // the end of the stream counts. An error ends the loop as well.
            while (::read(fd, discard, sizeof discard) > 0) {
            }
        }
        SSL_free(ssl);
        // Errors of a failed handshake stay in the thread's queue; dropping them keeps them from
        // piling up over the loop.
        ERR_clear_error();
        if (fd >= 0)
            ::close(fd);
    }
    std::printf("done %d failures %d\n", count, failures);
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}

// Each pass of the main loop skips finished connections at the front, opens new ones up to the
// allowed number, advances each busy one as far as it goes without blocking, and polls those still
// waiting. The loop ends when idle and failed connections together reach count.
int runIdleClients(quint16 port, int count, const IdleClientOptions &options)
{
    // Each connection takes a descriptor for as long as the process holds it, so the limit is
    // raised before the first one opens.
    raiseDescriptorLimit();
    SSL_CTX *context = clientContext(options.releaseBuffers);
    // A connection goes from Handshake to Idle, by way of Answer when one is awaited. Failed can
    // follow either waiting stage or a socket that could not be opened. Idle and Failed are final.
    enum class Stage { Handshake, Answer, Idle, Failed };
    struct Connection
    {
        int fd;
        SSL *ssl;
        Stage stage;
        qint64 answerDeadline = 0;
    };
    QElapsedTimer clock;
    clock.start();
    constexpr qint64 kAnswerWaitMsec = 10000;
    int unanswered = 0;
    std::vector<Connection> connections;
    connections.reserve(size_t(count));
    int idle = 0;
    int failures = 0;
    size_t firstBusy = 0; // connections before it are idle or failed
    char answer[4096];
    while (idle + failures < count) {
        // Only an unbroken run of finished connections is skipped, so firstBusy stops at the
        // slowest one.
        while (firstBusy < connections.size()
               && (connections[firstBusy].stage == Stage::Idle || connections[firstBusy].stage == Stage::Failed))
            ++firstBusy;
        // The window counts everything from firstBusy on, finished or not. With inProgress 32,
        // firstBusy 10 and 42 connections, nothing opens until connection 10 is done. inProgress
        // must be at least 1, or no connection is ever opened and the outer loop does not end.
        while (int(connections.size() - firstBusy) < options.inProgress && int(connections.size()) < count) {
            const int fd = connectTo(port, false);
            if (fd < 0) {
                // The failed attempt keeps an entry, so it counts towards count and is not tried
                // again.
                connections.push_back(Connection{-1, nullptr, Stage::Failed});
                ++failures;
                continue;
            }
            SSL *ssl = SSL_new(context);
            SSL_set_fd(ssl, fd);
            // SSL_do_handshake does not choose a side by itself, unlike SSL_connect, so the client
            // role is set here.
            SSL_set_connect_state(ssl);
            connections.push_back(Connection{fd, ssl, Stage::Handshake});
        }
        std::vector<pollfd> polled;
        for (size_t i = firstBusy; i < connections.size(); ++i) {
            Connection &connection = connections[i];
            int result = 0;
            if (connection.stage == Stage::Handshake) {
                result = SSL_do_handshake(connection.ssl);
                if (result == 1) {
                    if (!options.frame.isEmpty())
                        SSL_write(connection.ssl, options.frame.constData(), int(options.frame.size()));
                    if (!options.awaitAnswer) {
                        connection.stage = Stage::Idle;
                        ++idle;
                        continue;
                    }
                    connection.stage = Stage::Answer;
                    connection.answerDeadline = clock.elapsed() + kAnswerWaitMsec;
                }
            }
            // Also entered straight after a handshake that ended in this pass. The read comes
            // before any poll because OpenSSL may already hold the answer in its own buffer, where
            // poll would not see it.
            if (connection.stage == Stage::Answer) {
                result = SSL_read(connection.ssl, answer, sizeof answer);
                // A connection past its deadline still becomes idle, not failed, and is only
                // counted as unanswered. As poll can sleep for a second, the deadline may be
                // noticed that much late.
                if (result > 0 || clock.elapsed() > connection.answerDeadline) {
                    unanswered += result > 0 ? 0 : 1;
                    connection.stage = Stage::Idle;
                    ++idle;
                    continue;
                }
            }
            if (connection.stage != Stage::Handshake && connection.stage != Stage::Answer)
                continue;
            // The result must be that of the last call on this connection. A want-read or
            // want-write tells which event to poll for; other errors are final.
            const int error = SSL_get_error(connection.ssl, result);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                connection.stage = Stage::Failed;
                ++failures;
                continue;
            }
            polled.push_back(pollfd{connection.fd, short(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0});
        }
        ERR_clear_error();
        // The returned events are not looked at: the next pass tries every busy connection again.
        // The timeout of one second keeps answer deadlines checked when no socket stirs.
        if (!polled.empty())
            ::poll(polled.data(), nfds_t(polled.size()), 1000);
    }
    if (options.awaitAnswer)
        std::printf("ready %d failures %d unanswered %d\n", idle, failures, unanswered);
    else
        std::printf("ready %d failures %d\n", idle, failures);
    // Output into a pipe is buffered, so without the flush the driver could wait for this line
    // while the process waits for its input to close.
    std::fflush(stdout);
    char line[16];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
    }
    return 0;
}

qint64 raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    // The limit is read back after the change, so the value returned is the one in force even if
    // raising it failed.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return qint64(limit.rlim_cur);
}

QByteArray readLineFrom(QProcess *process, int msec)
{
    QElapsedTimer timer;
    timer.start();
    // A line already buffered is returned without waiting. Each wait gets only the time left: when
    // part of a line arrives after 20 of 60 seconds, the next wait lasts at most 40. An empty line
    // looks the same to the caller as a timeout.
    while (!process->canReadLine()) {
        if (timer.elapsed() > msec || !process->waitForReadyRead(int(msec - timer.elapsed())))
            return {};
    }
    return process->readLine().trimmed();
}

bool canConnect(quint16 port)
{
    const int fd = connectTo(port, true);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The probe stops listening when it goes out of scope here, which frees the port for the
    // caller; nothing reserves it in between.
    return probe.serverPort();
}

} // namespace tls_bench

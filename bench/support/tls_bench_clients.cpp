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
#include <sys/socket.h>
#include <unistd.h>

namespace tls_bench {

bool setNonBlocking(int fd)
{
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
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (!blocking)
        setNonBlocking(fd);
    if (sourceHost != 0) {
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
        if (fd < 0 || SSL_connect(ssl) != 1 || SSL_write(ssl, frame.constData(), int(frame.size())) <= 0) {
            ++failures;
        } else {
            ::shutdown(fd, SHUT_WR);
            while (::read(fd, discard, sizeof discard) > 0) {
            }
        }
        SSL_free(ssl);
        ERR_clear_error();
        if (fd >= 0)
            ::close(fd);
    }
    std::printf("done %d failures %d\n", count, failures);
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}

QByteArray readLineFrom(QProcess *process, int msec)
{
    QElapsedTimer timer;
    timer.start();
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
    return probe.serverPort();
}

} // namespace tls_bench

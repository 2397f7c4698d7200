// What the shared-port listener spends on a request head that trickles in. A raw client writes a 32 KiB GET
// head (many header lines, the empty line last) in pieces of the given size; after each piece the event loop
// runs once, so the listener sees every piece as a read of its own. An iteration ends when the listener hands
// the connection over. The same pieces through a plain QTcpServer socket, which only drains them, give the
// floor: the system calls and event-loop turns that any reader pays.
#include "tcp_listener.h"
#include "tcp_socket_protocol.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr qsizetype kHeadSize = 32768;

QByteArray requestHead()
{
    QByteArray head = "GET /events HTTP/1.1\r\nHost: bench\r\n";
    for (int i = 0; head.size() < kHeadSize - 80; ++i)
        head += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(48, 'f') + "\r\n";
    head += "X-Last: " + QByteArray(kHeadSize - head.size() - 12, 'l') + "\r\n";
    head += "\r\n";
    return head;
}

// A blocking client socket without Nagle's delay, so that every piece leaves as its own segment.
int connectRaw(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// Writes the head piece by piece, one event-loop turn after each, then waits until `done` holds.
template<typename Done>
bool trickle(int fd, const QByteArray &head, qsizetype piece, Done done)
{
    for (qsizetype offset = 0; offset < head.size(); offset += piece) {
        if (!sendAll(fd, head.constData() + offset, qMin(piece, head.size() - offset)))
            return false;
        QCoreApplication::processEvents();
    }
    for (int turns = 0; !done(); ++turns) {
        if (turns > 100000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void BM_ListenerDetectsHeadInPieces(benchmark::State &state)
{
    const qsizetype piece = state.range(0);
    const QByteArray head = requestHead();
    TcpListener listener(HostPort("127.0.0.1", 0), QSslCertificate(), QSslKey(), nullptr);
    if (!listener.isListening()) {
        state.SkipWithError("cannot listen");
        return;
    }
    int handedOver = 0;
    QObject::connect(&listener, &TcpListener::newHttpConnection, &listener, [&](QTcpSocket *socket) {
        socket->deleteLater();
        ++handedOver;
    });
    for (auto _ : state) {
        const int before = handedOver;
        const int fd = connectRaw(listener.serverPort());
        if (fd < 0 || !trickle(fd, head, piece, [&] { return handedOver > before; })) {
            state.SkipWithError("the head was not detected");
            break;
        }
        state.PauseTiming();
        ::close(fd);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * head.size());
    state.counters["reads"] = double((head.size() + piece - 1) / piece);
}

void BM_PlainSocketDrainsHeadInPieces(benchmark::State &state)
{
    const qsizetype piece = state.range(0);
    const QByteArray head = requestHead();
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("cannot listen");
        return;
    }
    qsizetype received = 0;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QIODevice::readyRead, socket, [&, socket] { received += socket->readAll().size(); });
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    });
    for (auto _ : state) {
        received = 0;
        const int fd = connectRaw(server.serverPort());
        if (fd < 0 || !trickle(fd, head, piece, [&] { return received == head.size(); })) {
            state.SkipWithError("the head did not arrive");
            break;
        }
        state.PauseTiming();
        ::close(fd);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * head.size());
}

// The classification alone, on the whole head buffered at once.
void BM_DetectWholeHead(benchmark::State &state)
{
    const QByteArray head = requestHead();
    for (auto _ : state)
        benchmark::DoNotOptimize(TcpSocketProtocolDetector::detect(head));
    state.SetBytesProcessed(state.iterations() * head.size());
}

BENCHMARK(BM_DetectWholeHead);
BENCHMARK(BM_ListenerDetectsHeadInPieces)->Arg(1)->Arg(64)->Arg(kHeadSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSocketDrainsHeadInPieces)->Arg(1)->Arg(64)->Arg(kHeadSize)->Unit(benchmark::kMillisecond);

} // namespace

#pragma once

#include "tcp_socket_protocol.h"

#include <QEvent>
#include <QList>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>

class QSslSocket;
class QTcpSocket;
class QThread;

namespace qtaux_network_impl {

class SharedTlsContext;

// Hands a socket, with everything Qt keeps for it (its descriptor's notifiers, its buffers, the TLS state inside
// OpenSSL), from one thread to another so that nothing of it runs on the receiving thread before the receiver has
// taken it. The giving thread detaches the socket from every thread first: its notifiers stop, and the events
// posted to it wait with it. The receiver's thread then takes it in the event that carries it, after the point
// at which the giving thread's last use is ordered before everything that follows (also for the sanitizer, which
// does not see the locks inside Qt), and only then do its notifiers and waiting events start again there.
class SocketHandOver : public QEvent
{
public:
    // Giving side: the socket, on the calling thread, leaves it. Post the event to an object of the receiving
    // thread with post().
    SocketHandOver(QEvent::Type type, QTcpSocket *socket, TcpSocketProtocol protocol, qint64 timeoutMsec);
    // An event deleted undelivered (its receiver went first) closes its socket on the deleting thread.
    ~SocketHandOver() override;
    SocketHandOver(const SocketHandOver &) = delete;
    SocketHandOver &operator=(const SocketHandOver &) = delete;

    static void post(QObject *receiver, SocketHandOver *event);

    // Receiving side, on the receiver's thread: the socket, now living on the calling thread.
    QTcpSocket *takeSocket();
    // Or the socket still belonging to no thread, for the receiving thread to take later with adopt() (or to close
    // with it).
    QTcpSocket *takeDetachedSocket();
    static void adopt(QTcpSocket *socket);
    TcpSocketProtocol protocol() const { return m_protocol; }
    qint64 timeoutMsec() const { return m_timeoutMsec; }

private:
    QTcpSocket *m_socket;
    TcpSocketProtocol m_protocol;
    qint64 m_timeoutMsec;
};

// One thread's share of a listener's TLS handshakes. The private-key operation of a handshake costs milliseconds
// (an RSA key of 4096 bits about 6 ms of a core), and a storm of connecting clients would hold the listener's
// thread, the server's main thread, for seconds. Here each socket gets its handshake and the detection of what it
// speaks inside TLS; the resolved socket goes back to the listener's thread with its protocol.
//
// A few handshakes start per turn of the thread's loop; the sockets handed over beyond them wait, in order,
// untouched. A storm of thousands (every client reconnecting at once) would otherwise start every handshake before
// the loop read any client's next message, and run the first ones out of their time limit: the time a connection
// waits for the server's capacity is not its peer's delay, and its limit starts when its handshake does. Only the
// starts are paced, not the handshakes in progress, so peers that stall their handshakes hold back no one else.
class TlsHandshaker : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxHandshakesStartedPerTurn = 8;

    // returnTo lives on the listener's thread and takes the resolved sockets.
    explicit TlsHandshaker(QObject *returnTo);
    ~TlsHandshaker() override;

    bool event(QEvent *event) override;

private:
    struct Waiting
    {
        QTcpSocket *socket; // belongs to no thread until its handshake starts
        qint64 timeoutMsec;
    };

    // Starts the next few waiting handshakes, and asks for another turn while more wait.
    void startWaitingHandshakes();
    void start(QTcpSocket *socket, qint64 timeoutMsec);
    void onResolved();

    QObject *m_returnTo;
    std::deque<Waiting> m_waiting;
    bool m_isStartQueued = false;
    // A TLS context serves the sockets of one thread.
    std::unique_ptr<SharedTlsContext> m_tlsContext;
};

// The handshake threads of one listener, made with it and ended with it.
class TlsHandshakeThreads
{
public:
    // resolved runs on the listener's thread (the calling one) for every socket whose protocol inside TLS is known,
    // as long as this object lives; the socket is the callee's.
    explicit TlsHandshakeThreads(std::function<void(QTcpSocket *, TcpSocketProtocol)> resolved);
    ~TlsHandshakeThreads();
    TlsHandshakeThreads(const TlsHandshakeThreads &) = delete;
    TlsHandshakeThreads &operator=(const TlsHandshakeThreads &) = delete;

    // Listener's thread: the socket, configured for the server side, starts its handshake on one of the threads
    // with what is left of its time limit.
    void handOver(QSslSocket *socket, qint64 timeoutMsec);

private:
    std::unique_ptr<QObject> m_receiver;
    QList<QThread *> m_threads;
    QList<TlsHandshaker *> m_handshakers;
};

} // namespace qtaux_network_impl

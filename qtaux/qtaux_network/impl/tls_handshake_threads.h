#pragma once

#include "tcp_socket_protocol.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QSslSocket;
class QTcpSocket;
class QThread;

namespace qtaux_network_impl {

class SharedTlsContext;

// One thread's share of a listener's TLS handshakes. The private-key operation of a handshake costs milliseconds
// (an RSA key of 4096 bits about 7 ms of a core), and a storm of connecting clients would hold the listener's
// thread, the server's main thread, for seconds. Here each socket gets its handshake and the detection of what it
// speaks inside TLS; the resolved socket goes back to the listener's thread with its protocol. Sockets travel both
// ways in posted events, which close them if they are never delivered.
class TlsHandshaker : public QObject
{
    Q_OBJECT

public:
    // returnTo lives on the listener's thread and takes the resolved sockets.
    explicit TlsHandshaker(QObject *returnTo);
    ~TlsHandshaker() override;

    bool event(QEvent *event) override;

private:
    void onResolved();

    QObject *m_returnTo;
    std::unique_ptr<SharedTlsContext> m_tlsContext;
};

// The handshake threads of one listener, made with it and ended with it.
class TlsHandshakeThreads
{
public:
    // resolved runs on the listener's thread (the calling one) for every socket whose protocol inside TLS is known,
    // as long as this object lives.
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
